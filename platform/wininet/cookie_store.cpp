/*
 * Keeps the run's cookies in one libcurl share, created on first use and never freed.
 * attach_cookie_store points a transfer at that share. store_cookie parses a cookie's value and
 * attributes, checks them against the URL's host, and adds a tab-separated cookie line to the
 * share through a short-lived easy handle. The share's lock callbacks take one mutex per kind of
 * shared data, so transfers on several threads can use the store at once.
 */
#include "platform/wininet/cookie_store.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

#include "platform/wininet/curl_library.h"

namespace wininet {

namespace {

// A libcurl share that holds the cookies, with the locks it asks for.
class CookieShare {
public:
    CookieShare()
    {
        // libcurl's global set-up has to run before the share is made.
        initialise_curl();
        m_share = curl_share_init();
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &CookieShare::lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &CookieShare::unlock);
        // The static lock and unlock callbacks get this pointer back, which leads them to this
        // instance's mutexes.
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    CookieShare(CookieShare const&) = delete;
    CookieShare& operator=(CookieShare const&) = delete;

    CURLSH* handle() const { return m_share; }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<CookieShare*>(user)->m_locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<CookieShare*>(user)->m_locks[data].unlock(); }

    CURLSH* m_share = nullptr;
    // Indexed by curl_lock_data, so different kinds of shared data lock independently.
    std::mutex m_locks[CURL_LOCK_DATA_LAST];
};

CookieShare& cookie_share()
{
    // Never freed: a transfer given up by its caller may still use it while
    // the process ends.
    static CookieShare* share = new CookieShare;
    return *share;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(std::string const& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // For example, " \ta b " gives "a b"; text made only of blanks gives "".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool is_address(std::string const& host)
{
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The folder of a URL path: up to its last "/", or "/".
std::string default_path(std::string const& path)
{
    size_t last = path.rfind('/');
    // For example, "/a/b/c" gives "/a/b", while "/file" (last slash at 0) and "x/y" (no leading
    // slash) both give "/".
    if (path.empty() || path[0] != '/' || last == 0 || last == std::string::npos)
        return "/";
    return path.substr(0, last);
}

}

void attach_cookie_store(CURL* easy)
{
    curl_easy_setopt(easy, CURLOPT_SHARE, cookie_share().handle());
    // An empty file name switches the cookie engine on without reading a file.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
}

bool store_cookie(std::string const& url_text, std::string const& name, std::string const& data)
{
    CookieShare& share = cookie_share();
    // A tab or line break would split the cookie line built below into wrong fields.
    if ((name + data).find_first_of("\t\r\n") != std::string::npos)
        return false;

    CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, url_text.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK)
        return false;
    std::optional<std::string> host = url_part(url.get(), CURLUPART_HOST);
    if (!host || host->empty())
        return false;
    *host = lower(*host);
    std::string path = default_path(url_part(url.get(), CURLUPART_PATH).value_or("/"));

    // data: the value, then attributes separated by ";".
    size_t semicolon = data.find(';');
    std::string value = trimmed(data.substr(0, semicolon));
    std::string domain = *host;
    bool include_subdomains = false;
    bool secure = false;
    std::optional<long long> expires;
    std::optional<long long> max_age;
    while (semicolon != std::string::npos) {
        size_t next = data.find(';', semicolon + 1);
        std::string attribute = data.substr(semicolon + 1, next == std::string::npos ? std::string::npos : next - semicolon - 1);
        semicolon = next;
        size_t equals = attribute.find('=');
        std::string key = lower(trimmed(attribute.substr(0, equals)));
        std::string argument = equals == std::string::npos ? std::string() : trimmed(attribute.substr(equals + 1));
        if (key == "path" && !argument.empty() && argument[0] == '/') {
            path = argument;
        } else if (key == "domain" && !argument.empty()) {
            std::string wanted = lower(argument[0] == '.' ? argument.substr(1) : argument);
            bool host_inside = *host == wanted
                || (!is_address(*host) && host->size() > wanted.size()
                    && host->compare(host->size() - wanted.size() - 1, std::string::npos, "." + wanted) == 0);
            // A Domain that does not cover the host rejects the whole cookie.
            if (!host_inside)
                return false;
            domain = wanted;
            include_subdomains = !is_address(*host);
        } else if (key == "secure") {
            secure = true;
        } else if (key == "expires") {
            time_t when = curl_getdate(argument.c_str(), nullptr);
            // An Expires date that cannot be parsed is ignored.
            if (when != -1)
                expires = when;
        } else if (key == "max-age") {
            char* end = nullptr;
            long long seconds = std::strtoll(argument.c_str(), &end, 10);
            // Accepted only when the whole argument is a number.
            if (!argument.empty() && *end == '\0')
                max_age = seconds;
        }
    }

    // Expiry 0 is a cookie of this run; 1 lies in the past and removes it.
    long long expiry = 0;
    // Max-Age beats Expires. Max-Age=60 gives now + 60, and Max-Age=0 gives 1, which removes the
    // cookie. Expires is raised to at least 1 so that an epoch date still means removal rather
    // than a cookie of the run.
    if (max_age)
        expiry = *max_age <= 0 ? 1 : static_cast<long long>(std::time(nullptr)) + *max_age;
    else if (expires)
        expiry = std::max(*expires, 1LL);

    // A cookie without a name is its value alone.
    std::string cookie_name = name.empty() ? value : name;
    // For example, name "" with data "abc; path=/" stores a cookie named "abc" with an empty
    // value.
    std::string cookie_value = name.empty() ? std::string() : value;
    if (cookie_name.empty())
        return false;

    // The fields are domain, subdomains flag, path, secure flag, expiry, name and value.
    std::string line = domain + "\t" + (include_subdomains ? "TRUE" : "FALSE") + "\t" + path + "\t"
        + (secure ? "TRUE" : "FALSE") + "\t" + std::to_string(expiry) + "\t" + cookie_name + "\t" + cookie_value;
    CurlEasy easy(curl_easy_init());
    if (!easy)
        return false;
    // Joining the share makes CURLOPT_COOKIELIST write into the shared store rather than this
    // handle's own.
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, share.handle());
    return curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
}

}
