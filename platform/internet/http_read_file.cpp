#include "platform/internet/http_read_file.h"

#include <string>

#include "platform/wininet/wininet.h"

namespace internet {

using namespace wininet;

namespace {

constexpr char const* k_agent = "Mozilla/4.0 (compatible)";

}

runtime::ByteSet http_read_file(runtime::Text const& url)
{
    std::string const full_url = url.find("://") == std::string::npos ? "http://" + url : url;
    runtime::ByteSet body;
    HINTERNET session = InternetOpenA(k_agent, INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    // A plain URL may be redirected to HTTPS; a secure one stays secure.
    std::uint32_t const flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    HINTERNET request = InternetOpenUrlA(session, full_url.c_str(), "", 0, flags, 0);
    if (request) {
        char buffer[16384];
        std::uint32_t count = 0;
        while (InternetReadFile(request, buffer, sizeof buffer, &count) && count > 0)
            body.insert(body.end(), buffer, buffer + count);
        InternetCloseHandle(request);
    }
    InternetCloseHandle(session);
    return body;
}

}
