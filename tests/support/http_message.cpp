/*
 * Builds the bytes of a reply to send and picks parts out of a raw request by plain string search,
 * without parsing the message as a whole.
 */
#include "tests/support/http_message.h"

namespace test_support {

std::string http_reply(std::string const& status, std::string const& headers, std::string const& body)
{
    // Content-Length always follows the body's size, so a Content-Length inside `headers` would be
    // sent a second time; Connection: close lets the client take the end of the stream as the end
    // of the reply.
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

std::string request_line(std::string const& request) { return request.substr(0, request.find("\r\n")); }

std::string request_target(std::string const& request)
{
    std::string const line = request_line(request);
    // Example: "GET /a?b HTTP/1.1" gives start 4 and the second space at 8, so the target is the 4
    // bytes "/a?b".
    std::size_t const start = line.find(' ') + 1;
    return line.substr(start, line.find(' ', start) - start);
}

std::string header_value(std::string const& request, std::string const& name)
{
    // The leading CR LF lets only lines after the request line match, and the comparison is
    // case-sensitive.
    std::string const start = "\r\n" + name + ": ";
    std::size_t const at = request.find(start);
    if (at == std::string::npos)
        return {};
    std::size_t const value = at + start.size();
    return request.substr(value, request.find("\r\n", value) - value);
}

}
