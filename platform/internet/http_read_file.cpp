#include "platform/internet/http_read_file.h"

#include <algorithm>
#include <string>

#include "platform/wininet/wininet.h"

namespace internet {

using namespace wininet;

namespace {

constexpr char const* k_agent = "Mozilla/4.0 (compatible)";

// The body of a sent request, or nothing once it proves longer than the
// limit; the caller's closing of the request then aborts the transfer.
runtime::ByteSet read_body(HINTERNET request)
{
    std::uint64_t announced = 0;
    std::uint32_t announced_size = sizeof announced;
    if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64, &announced, &announced_size,
            nullptr)
        && announced > k_read_body_limit)
        return {};
    runtime::ByteSet body;
    char buffer[16384];
    std::uint32_t count = 0;
    while (InternetReadFile(request, buffer, sizeof buffer, &count) && count > 0) {
        std::size_t const size = body.size() + count;
        if (size > k_read_body_limit)
            return {};
        // Grown as it would be, but never past the limit: a body near it is
        // not held in a block of twice its size.
        if (size > body.capacity())
            body.reserve(std::min(std::max(2 * body.capacity(), size), k_read_body_limit));
        body.insert(body.end(), buffer, buffer + count);
    }
    return body;
}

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
        body = read_body(request);
        InternetCloseHandle(request);
    }
    InternetCloseHandle(session);
    return body;
}

}
