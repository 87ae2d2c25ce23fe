// libcurl is opened when the process first needs it, not when the program is
// loaded: with the libraries it brings (TLS, Kerberos, LDAP, SSH: two dozen,
// some with start-up work of their own) it is the largest part of loading
// the program, and a program can open it on a thread of its own while its
// window starts (prepare_in_background).
//
// The libcurl functions that this layer calls are defined here under
// libcurl's own names and pass each call on to libcurl's function, looked up
// by name once it is open. A libcurl function that this layer comes to call
// must be added to the list below (the link fails until it is).

#include "platform/wininet/curl_library.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <system_error>

#include "platform/wininet/wininet.h"

namespace wininet {

namespace {

// The library built against; its name has stayed the same since 2006.
constexpr char const* k_curl_library = "libcurl.so.4";

#define CURL_FUNCTIONS(FUNCTION)                                                                                      \
    FUNCTION(curl_global_init)                                                                                        \
    FUNCTION(curl_easy_init)                                                                                          \
    FUNCTION(curl_easy_cleanup)                                                                                       \
    FUNCTION(curl_easy_setopt)                                                                                        \
    FUNCTION(curl_easy_getinfo)                                                                                       \
    FUNCTION(curl_easy_pause)                                                                                         \
    FUNCTION(curl_free)                                                                                               \
    FUNCTION(curl_getdate)                                                                                            \
    FUNCTION(curl_multi_init)                                                                                         \
    FUNCTION(curl_multi_cleanup)                                                                                      \
    FUNCTION(curl_multi_add_handle)                                                                                   \
    FUNCTION(curl_multi_remove_handle)                                                                                \
    FUNCTION(curl_multi_perform)                                                                                      \
    FUNCTION(curl_multi_poll)                                                                                         \
    FUNCTION(curl_multi_wakeup)                                                                                       \
    FUNCTION(curl_multi_info_read)                                                                                    \
    FUNCTION(curl_share_init)                                                                                         \
    FUNCTION(curl_share_setopt)                                                                                       \
    FUNCTION(curl_slist_append)                                                                                       \
    FUNCTION(curl_slist_free_all)                                                                                     \
    FUNCTION(curl_url)                                                                                                \
    FUNCTION(curl_url_cleanup)                                                                                        \
    FUNCTION(curl_url_get)                                                                                            \
    FUNCTION(curl_url_set)

// libcurl's own functions, by the names they are called by.
struct CurlFunctions {
#define CURL_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
    CURL_FUNCTIONS(CURL_FUNCTION_POINTER)
#undef CURL_FUNCTION_POINTER
};

// A libcurl that cannot be opened leaves the program as unable to run as a
// missing library at its start would, and it ends the same way.
[[noreturn]] void fail_to_open(char const* what)
{
    std::fprintf(stderr, "%s: %s\n", k_curl_library, what ? what : "cannot be opened");
    std::_Exit(127);
}

CurlFunctions open_curl()
{
    // Never closed: the process holds its handles until it ends.
    void* library = dlopen(k_curl_library, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        fail_to_open(dlerror());
    CurlFunctions functions;
#define CURL_FUNCTION_LOOKUP(name)                                                                                    \
    functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, #name));                               \
    if (!functions.name)                                                                                              \
        fail_to_open(dlerror());
    CURL_FUNCTIONS(CURL_FUNCTION_LOOKUP)
#undef CURL_FUNCTION_LOOKUP
    // Its global set-up too (TLS's, most of all), once, before any other call.
    functions.curl_global_init(CURL_GLOBAL_DEFAULT);
    return functions;
}

std::shared_future<CurlFunctions> start_opening()
{
    try {
        return std::async(std::launch::async, open_curl).share();
    } catch (std::system_error const&) {
        return std::async(std::launch::deferred, open_curl).share();
    }
}

std::shared_future<CurlFunctions> const& opening()
{
    static std::shared_future<CurlFunctions> const started = start_opening();
    return started;
}

CurlFunctions const& curl() { return opening().get(); }

}

void prepare_in_background()
{
    opening();
}

void initialise_curl()
{
    curl();
}

}

using wininet::curl;

// Each option's argument has the type of its range (see CURLOPTTYPE_*), and
// is passed on as that type.
CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...)
{
    std::va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = curl().curl_easy_setopt(easy, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = curl().curl_easy_setopt(easy, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = curl().curl_easy_setopt(easy, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = curl().curl_easy_setopt(easy, option, va_arg(arguments, curl_off_t));
    else
        result = curl().curl_easy_setopt(easy, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// Every kind of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...)
{
    std::va_list arguments;
    va_start(arguments, info);
    CURLcode const result = curl().curl_easy_getinfo(easy, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...)
{
    std::va_list arguments;
    va_start(arguments, option);
    CURLSHcode result;
    switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE:
        result = curl().curl_share_setopt(share, option, va_arg(arguments, int));
        break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC:
        result = curl().curl_share_setopt(share, option, va_arg(arguments, void (*)()));
        break;
    default:
        result = curl().curl_share_setopt(share, option, va_arg(arguments, void*));
        break;
    }
    va_end(arguments);
    return result;
}

CURLcode curl_global_init(long flags) { return curl().curl_global_init(flags); }
CURL* curl_easy_init() { return curl().curl_easy_init(); }
void curl_easy_cleanup(CURL* easy) { curl().curl_easy_cleanup(easy); }
CURLcode curl_easy_pause(CURL* easy, int bitmask) { return curl().curl_easy_pause(easy, bitmask); }
void curl_free(void* pointer) { curl().curl_free(pointer); }
time_t curl_getdate(char const* text, time_t const* unused) { return curl().curl_getdate(text, unused); }
CURLM* curl_multi_init() { return curl().curl_multi_init(); }
CURLMcode curl_multi_cleanup(CURLM* multi) { return curl().curl_multi_cleanup(multi); }
CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) { return curl().curl_multi_add_handle(multi, easy); }
CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) { return curl().curl_multi_remove_handle(multi, easy); }
CURLMcode curl_multi_perform(CURLM* multi, int* running) { return curl().curl_multi_perform(multi, running); }
CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned count, int timeout_ms, int* ready)
{
    return curl().curl_multi_poll(multi, extra, count, timeout_ms, ready);
}
CURLMcode curl_multi_wakeup(CURLM* multi) { return curl().curl_multi_wakeup(multi); }
CURLMsg* curl_multi_info_read(CURLM* multi, int* left) { return curl().curl_multi_info_read(multi, left); }
CURLSH* curl_share_init() { return curl().curl_share_init(); }
curl_slist* curl_slist_append(curl_slist* list, char const* text) { return curl().curl_slist_append(list, text); }
void curl_slist_free_all(curl_slist* list) { curl().curl_slist_free_all(list); }
CURLU* curl_url() { return curl().curl_url(); }
void curl_url_cleanup(CURLU* url) { curl().curl_url_cleanup(url); }
CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned flags)
{
    return curl().curl_url_get(url, part, text, flags);
}
CURLUcode curl_url_set(CURLU* url, CURLUPart part, char const* text, unsigned flags)
{
    return curl().curl_url_set(url, part, text, flags);
}
