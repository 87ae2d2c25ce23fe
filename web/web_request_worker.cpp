#include "web/web_request_worker.h"

#include <algorithm>

#include "platform/runtime/memory_file.h"
#include "platform/runtime/text_commands.h"
#include "platform/wininet/wininet.h"
#include "web/request_block.h"
#include "web/url_helpers.h"
#include "web/web_request.h"
#include "web/web_request_worker_link.h"

namespace web {

using namespace runtime;
using namespace wininet;

namespace {

constexpr int k_read_piece = 2048;
constexpr int k_raw_header_buffer = 2048;

Text const k_default_user_agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; "
                                  ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";
Text const k_default_accept = "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
                              "application/x-shockwave-flash, application/vnd.ms-excel, "
                              "application/vnd.ms-powerpoint, application/msword, */*\r\n";
Text const k_default_accept_language = "Accept-Language: zh-cn\r\n";
Text const k_default_content_type = "Content-Type: application/x-www-form-urlencoded\r\n";

bool holds(Text const& text, Text const& word) { return find_text(text, word, 1, /*ignore_case=*/true) != -1; }

}

void web_request_worker(int file)
{
    WorkerLink link(file);

    // Read the block.
    WebRequestBlock block;
    if (!read_request_block(file, block))
        return;

    // Take the request. Blanks and control bytes of the URL go out
    // percent-encoded: as they are, the request could not be sent, and a CR
    // LF would begin a header line of its own in the Referer line.
    Text const url = url_with_control_bytes_encoded(block_item_text(block, k_item_url));
    Text const verb = block_item_text(block, k_item_verb);
    ByteSet const& proxy = block.item(k_item_proxy);
    Text headers = block_item_text(block, k_item_headers);
    ByteSet const& body = block.item(k_item_body);
    Text const cookies = block_item_text(block, k_item_cookies);
    Text const forbid_redirect = block_item_text(block, k_item_forbid_redirect);
    Text const skip_cookie_store = block_item_text(block, k_item_skip_cookie_store);
    Text const no_auto_cookies = block_item_text(block, k_item_no_auto_cookies);
    bool const secure = text_left(to_lower_ascii(url), 8) == "https://";
    Text const host = url_host(url);
    Text const path = url_path(url);
    // A secure exchange, too, goes to the port that the URL names.
    int const port = url_port(url);

    // The user agent: the caller's User-Agent line, else the default.
    Text agent = k_default_user_agent;
    if (holds(headers, "User-Agent:"))
        agent = trim_spaces(text_between(headers, "User-Agent:", "\r\n"));

    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    auto close_handles = [&] {
        link.detach_session();
        InternetCloseHandle(request);
        InternetCloseHandle(connection);
        InternetCloseHandle(session);
    };
    auto fail = [&] {
        block.item(k_item_url) = ByteSet();
        link.write_back(block);
        close_handles();
    };

    // Open the session, direct or through the proxy.
    if (byte_set_length(proxy) == 0) {
        session = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    } else {
        Text const proxy_list = "http=" + value_to_text(proxy);
        session = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxy_list.c_str(), "", 0);
    }
    if (!session)
        return fail();
    if (!link.attach_session(session)) {
        // Given up before it began: nothing of it may reach the file.
        InternetCloseHandle(session);
        return;
    }

    // Connect to the URL's host and port.
    connection = InternetConnectA(session, host.c_str(), static_cast<std::uint16_t>(port), "", "",
        INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection)
        return fail();

    // The request's flags: cookies, redirects and security as the block asks.
    std::uint32_t flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
    if (trim_spaces(cookies) != "" || no_auto_cookies == "真")
        flags |= INTERNET_FLAG_NO_COOKIES;
    if (forbid_redirect != "假")
        flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    flags |= secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;

    // Open the request for the URL's path.
    request = HttpOpenRequestA(connection, verb.c_str(), path.c_str(), "HTTP/1.1", "", nullptr, flags, 0);
    if (!request)
        return fail();

    // The default header lines that the caller left out.
    if (!holds(headers, "Accept"))
        headers += k_default_accept;
    if (holds(headers, "RefererNo"))
        headers = substitute_text(headers, "RefererNo", "", std::nullopt, /*count=*/1, /*case_sensitive=*/true);
    else if (!holds(headers, "Referer"))
        headers += "Referer: " + url + "\r\n";
    if (!holds(headers, "Accept-Language"))
        headers += k_default_accept_language;

    // Send, with the cookie line, and with its body for a POST.
    auto append_cookie_line = [&] {
        if (cookies != "")
            headers += "Cookie: " + cookies + "\r\n\r\n";
    };
    if (verb == "GET") {
        append_cookie_line();
        HttpSendRequestA(request, headers.c_str(), text_byte_length(headers), nullptr, 0);
    } else if (verb == "POST") {
        if (byte_set_length(body) >= 1) {
            if (!holds(headers, "Content-Type"))
                headers += k_default_content_type;
            if (!holds(headers, "Content-Length"))
                headers += "Content-Length: " + value_to_text(byte_set_length(body)) + "\r\n";
        }
        append_cookie_line();
        HttpSendRequestA(request, headers.c_str(), text_byte_length(headers), body.empty() ? nullptr : body.data(),
            byte_set_length(body));
    }

    // Read the body. A reply longer than k_reply_body_limit ends the exchange as a
    // failed one: refused before its body when it announces such a length,
    // else cut off once its bytes pass the limit.
    std::uint64_t announced = 0;
    std::uint32_t announced_size = sizeof announced;
    if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64, &announced, &announced_size,
            nullptr)
        && announced > k_reply_body_limit)
        return fail();
    ByteSet reply_body;
    for (;;) {
        ByteSet buffer = zero_filled_bytes(k_read_piece);
        std::uint32_t count = 0;
        InternetReadFile(request, buffer.data(), k_read_piece, &count);
        if (count == 0)
            break;
        std::size_t const size = reply_body.size() + count;
        if (size > k_reply_body_limit)
            return fail();
        // The body grows as it would, but never past the limit: a body near
        // it is not held in a block of twice its size.
        if (size > reply_body.capacity())
            reply_body.reserve(std::min(std::max(2 * reply_body.capacity(), size), k_reply_body_limit));
        // The first count bytes of the buffer, appended without a copy of their own.
        reply_body.insert(reply_body.end(), buffer.begin(), buffer.begin() + count);
    }

    // Read the raw headers. Headers too long for the buffer are asked for again
    // with the size that the failed query reports, so that no cookie of a
    // long reply is lost.
    Text raw_buffer = space_filled_text(k_raw_header_buffer);
    std::uint32_t length = k_raw_header_buffer;
    if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, raw_buffer.data(), &length, nullptr)
        && length > static_cast<std::uint32_t>(k_raw_header_buffer)) {
        raw_buffer = space_filled_text(static_cast<int>(length));
        HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, raw_buffer.data(), &length, nullptr);
    }
    Text const raw_headers = raw_buffer.c_str();

    // Close the request, the connection and the session.
    close_handles();

    // Hand the reply's cookies to the cookie store, unless the request skips
    // it. A worker given up meanwhile stores none of them: the link looks and
    // stores in one step.
    if (holds(raw_headers, "Set-Cookie: ")) {
        int lines = create_memory_file();
        write_text_values(lines, raw_headers);
        rewind_file(lines);
        while (!at_end_of_file(lines)) {
            Text line = read_text_line(lines);
            if (!holds(line, "Set-Cookie: "))
                continue;
            Text rest = replace_range(line, 1, 12);
            int e = find_text(rest, "=");
            if (skip_cookie_store != "真") {
                Text const cookie_url = "http://" + host;
                Text const name = text_left(rest, e - 1);
                Text const data = text_right(rest, text_byte_length(rest) - e);
                if (!link.store_cookie(cookie_url.c_str(), name.c_str(), data.c_str()))
                    break;
            }
        }
        close_file_number(lines);
    }

    // Write the reply body back into the block for the caller.
    block.item(k_item_url) = std::move(reply_body);
    link.write_back(block);
}

}
