/*
 * Implements the public calls on top of the handle table and HttpTransfer: each call looks its
 * handle up with the expected type, checks its arguments, then registers a new object or passes
 * the work to the request's transfer. InternetOpenUrlA parses the URL with libcurl, registers a
 * request directly under the session and sends it through HttpSendRequestA, closing it again when
 * the send fails.
 */
#include "platform/wininet/wininet.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "platform/wininet/cookie_store.h"
#include "platform/wininet/curl_library.h"
#include "platform/wininet/internet_handle.h"

namespace wininet {

namespace {

// Only fail writes it, so GetLastError keeps the last failure's code on this thread even after
// later calls succeed.
thread_local std::uint32_t t_last_error = 0;

// Returns `result` unchanged so a failing path is one return statement; callers write
// HINTERNET(nullptr) so that Result is the handle type, not nullptr_t.
template <typename Result>
Result fail(std::uint32_t code, Result result)
{
    t_last_error = code;
    return result;
}

std::string text_or_empty(char const* text) { return text ? text : ""; }

// The proxy for a URL scheme from a proxy list: its "scheme=host:port" entry,
// else an entry without scheme, else none.
std::string proxy_for_scheme(std::string const& proxy_list, std::string const& scheme)
{
    // Entries are split on whitespace. For "http=p1:80 q:8080 https=p2:443" and scheme "https":
    // the first entry names another scheme, "q:8080" becomes the fallback, and "p2:443" is
    // returned. Only the first bare entry is kept; an empty list gives an empty proxy, a direct
    // exchange.
    std::istringstream entries(proxy_list);
    std::string entry;
    std::string any_scheme;
    while (entries >> entry) {
        size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            if (any_scheme.empty())
                any_scheme = entry;
        } else if (strcasecmp(entry.substr(0, equals).c_str(), scheme.c_str()) == 0) {
            return entry.substr(equals + 1);
        }
    }
    return any_scheme;
}

// A request of `verb` on `object_name` at `host`:`port`, with the session's
// agent and proxy; not yet registered.
std::shared_ptr<Request> new_request(Session const& session, std::string const& host, std::uint16_t port,
    char const* verb, char const* object_name, std::uint32_t flags)
{
    HttpTransferSettings settings;
    settings.secure = (flags & INTERNET_FLAG_SECURE) != 0;
    settings.agent = session.agent;
    settings.proxy = proxy_for_scheme(session.proxy_list, settings.secure ? "https" : "http");
    settings.host = host;
    settings.port = port;
    settings.verb = verb && *verb ? verb : "GET";
    settings.path = object_name && *object_name ? object_name : "/";
    settings.follow_redirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    settings.redirect_to_https = (flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS) != 0;
    settings.redirect_to_http = (flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP) != 0;
    settings.automatic_cookies = (flags & INTERNET_FLAG_NO_COOKIES) == 0;
    return std::make_shared<Request>(std::move(settings));
}

}

std::uint32_t GetLastError() { return t_last_error; }

HINTERNET InternetOpenA(char const* agent, std::uint32_t access_type, char const* proxy, char const*, std::uint32_t)
{
    // A proxy list is kept only for INTERNET_OPEN_TYPE_PROXY, so a direct session has an empty
    // list and its requests get no proxy.
    if (access_type != INTERNET_OPEN_TYPE_DIRECT && access_type != INTERNET_OPEN_TYPE_PROXY)
        return fail(ERROR_INVALID_PARAMETER, HINTERNET(nullptr));
    auto session = std::make_shared<Session>();
    session->agent = text_or_empty(agent);
    session->access_type = access_type;
    if (access_type == INTERNET_OPEN_TYPE_PROXY)
        session->proxy_list = text_or_empty(proxy);
    return register_object(session, nullptr);
}

HINTERNET InternetConnectA(HINTERNET session_handle, char const* server_name, std::uint16_t port, char const*,
    char const*, std::uint32_t service, std::uint32_t, std::uintptr_t)
{
    // An open handle of another kind fails like a closed one, because find_object gives null when
    // the cast fails.
    auto session = find_object<Session>(session_handle);
    if (!session)
        return fail(ERROR_INVALID_HANDLE, HINTERNET(nullptr));
    if (!server_name || !*server_name || port == 0 || service != INTERNET_SERVICE_HTTP)
        return fail(ERROR_INVALID_PARAMETER, HINTERNET(nullptr));
    auto connection = std::make_shared<Connection>();
    connection->session = session;
    connection->host = server_name;
    connection->port = port;
    HINTERNET handle = register_object(connection, session);
    return handle ? handle : fail(ERROR_INVALID_HANDLE, HINTERNET(nullptr));
}

HINTERNET HttpOpenRequestA(HINTERNET connection_handle, char const* verb, char const* object_name, char const*,
    char const*, char const* const*, std::uint32_t flags, std::uintptr_t)
{
    auto connection = find_object<Connection>(connection_handle);
    if (!connection)
        return fail(ERROR_INVALID_HANDLE, HINTERNET(nullptr));
    auto request = new_request(*connection->session, connection->host, connection->port, verb, object_name, flags);
    HINTERNET handle = register_object(request, connection);
    return handle ? handle : fail(ERROR_INVALID_HANDLE, HINTERNET(nullptr));
}

bool HttpSendRequestA(HINTERNET request_handle, char const* headers, std::uint32_t headers_length,
    void const* optional, std::uint32_t optional_length)
{
    auto request = find_object<Request>(request_handle);
    if (!request)
        return fail(ERROR_INVALID_HANDLE, false);
    std::string header_text;
    // Any length other than 0xFFFFFFFF is a byte count, so NUL bytes within it are kept.
    if (headers)
        header_text = headers_length == 0xFFFFFFFF ? std::string(headers) : std::string(headers, headers_length);
    std::string body;
    if (optional && optional_length > 0)
        body.assign(static_cast<char const*>(optional), optional_length);
    // When the transfer records no code (error() is 0), the failure is reported as
    // ERROR_INTERNET_INCORRECT_HANDLE_STATE.
    if (!request->transfer.send(header_text, std::move(body)))
        return fail(request->transfer.error() ? request->transfer.error() : ERROR_INTERNET_INCORRECT_HANDLE_STATE, false);
    return true;
}

HINTERNET InternetOpenUrlA(HINTERNET session_handle, char const* url, char const* headers, std::uint32_t headers_length,
    std::uint32_t flags, std::uintptr_t)
{
    auto session = find_object<Session>(session_handle);
    if (!session)
        return fail(ERROR_INVALID_HANDLE, HINTERNET(nullptr));
    if (!url)
        return fail(ERROR_INVALID_PARAMETER, HINTERNET(nullptr));

    initialise_curl();
    // Any scheme is parsed, so that one other than http and https is told
    // apart from a URL that cannot be read at all.
    CurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return fail(ERROR_INTERNET_INVALID_URL, HINTERNET(nullptr));
    std::optional<std::string> scheme = url_part(parsed.get(), CURLUPART_SCHEME);
    std::optional<std::string> host = url_part(parsed.get(), CURLUPART_HOST);
    std::optional<std::string> port = url_part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    // The query is joined back with '?'; the fragment is never asked for, so it is not sent.
    std::string path = url_part(parsed.get(), CURLUPART_PATH).value_or("/");
    if (std::optional<std::string> query = url_part(parsed.get(), CURLUPART_QUERY))
        path += "?" + *query;
    if (scheme && *scheme != "http" && *scheme != "https")
        return fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME, HINTERNET(nullptr));
    // atoi gives 0 for text it cannot read; with the range check "0" and "70000" fail as invalid
    // URLs, "8080" passes.
    int const port_number = port ? std::atoi(port->c_str()) : 0;
    if (!scheme || !host || host->empty() || port_number <= 0 || port_number > 0xFFFF)
        return fail(ERROR_INTERNET_INVALID_URL, HINTERNET(nullptr));
    // The parser keeps an IPv6 address in its brackets; the transfer adds them.
    if (host->size() > 2 && host->front() == '[')
        *host = host->substr(1, host->size() - 2);

    // The URL's scheme decides: an http URL clears a SECURE flag the caller passed, and an https
    // URL sets it.
    flags &= ~INTERNET_FLAG_SECURE;
    if (*scheme == "https")
        flags |= INTERNET_FLAG_SECURE;
    // The request stands under the session itself: no connection handle is
    // left behind when it is closed.
    auto request = new_request(*session, *host, static_cast<std::uint16_t>(port_number), "GET", path.c_str(), flags);
    HINTERNET handle = register_object(request, session);
    if (!handle)
        return fail(ERROR_INVALID_HANDLE, HINTERNET(nullptr));
    // Going through the public call sets the code the caller would get from HttpSendRequestA; it
    // is read before closing and stored again afterwards, so the caller sees the send's code.
    if (!HttpSendRequestA(handle, headers, headers_length, nullptr, 0)) {
        std::uint32_t error = GetLastError();
        close_object(handle);
        return fail(error, HINTERNET(nullptr));
    }
    return handle;
}

bool InternetReadFile(HINTERNET request_handle, void* buffer, std::uint32_t bytes_to_read, std::uint32_t* bytes_read)
{
    // Zeroed before any check, so the count reads 0 after every failure whenever the caller passed
    // it.
    if (bytes_read)
        *bytes_read = 0;
    auto request = find_object<Request>(request_handle);
    if (!request)
        return fail(ERROR_INVALID_HANDLE, false);
    if (!buffer || !bytes_read)
        return fail(ERROR_INVALID_PARAMETER, false);
    std::optional<std::size_t> count = request->transfer.read(static_cast<char*>(buffer), bytes_to_read);
    if (!count) {
        std::uint32_t error = request->transfer.error();
        return fail(error ? error : ERROR_INTERNET_INCORRECT_HANDLE_STATE, false);
    }
    *bytes_read = static_cast<std::uint32_t>(*count);
    return true;
}

bool HttpQueryInfoA(HINTERNET request_handle, std::uint32_t info_level, void* buffer, std::uint32_t* buffer_length,
    std::uint32_t*)
{
    auto request = find_object<Request>(request_handle);
    if (!request)
        return fail(ERROR_INVALID_HANDLE, false);
    if (!buffer_length)
        return fail(ERROR_INVALID_PARAMETER, false);
    // Empty until send has the final reply's headers, so a request not sent, or whose send failed,
    // gives ERROR_HTTP_HEADER_NOT_FOUND at every level.
    std::string const& raw = request->transfer.raw_headers();
    if (raw.empty())
        return fail(ERROR_HTTP_HEADER_NOT_FOUND, false);

    // Only this exact combination is the number query; HTTP_QUERY_CONTENT_LENGTH without the
    // 64-bit modifier falls through and fails as not found.
    if (info_level == (HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64)) {
        std::optional<std::uint64_t> length = request->transfer.announced_length();
        if (!length)
            return fail(ERROR_HTTP_HEADER_NOT_FOUND, false);
        if (!buffer || *buffer_length < sizeof *length) {
            *buffer_length = sizeof *length;
            return fail(ERROR_INSUFFICIENT_BUFFER, false);
        }
        std::memcpy(buffer, &*length, sizeof *length);
        *buffer_length = sizeof *length;
        return true;
    }

    if (info_level != HTTP_QUERY_RAW_HEADERS_CRLF)
        return fail(ERROR_HTTP_HEADER_NOT_FOUND, false);
    // The NUL counts toward the size needed: for 40 bytes of headers a 40-byte buffer fails and
    // reports 41, and success reports 40.
    if (!buffer || *buffer_length < raw.size() + 1) {
        *buffer_length = static_cast<std::uint32_t>(raw.size() + 1);
        return fail(ERROR_INSUFFICIENT_BUFFER, false);
    }
    std::memcpy(buffer, raw.c_str(), raw.size() + 1);
    *buffer_length = static_cast<std::uint32_t>(raw.size());
    return true;
}

bool InternetCloseHandle(HINTERNET handle)
{
    return close_object(handle) ? true : fail(ERROR_INVALID_HANDLE, false);
}

bool InternetSetCookieA(char const* url, char const* name, char const* data)
{
    if (!url)
        return fail(ERROR_INVALID_PARAMETER, false);
    if (!store_cookie(url, text_or_empty(name), text_or_empty(data)))
        return fail(ERROR_INVALID_PARAMETER, false);
    return true;
}

}
