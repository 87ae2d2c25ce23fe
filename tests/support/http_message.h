#pragma once

// The bytes of HTTP/1.1 messages as the tests' raw servers see them: a reply
// to send, and the parts of a received request that the tests look at.

#include <string>

namespace test_support {

// A complete reply: the status line, `headers` (each ended by CR LF),
// Content-Length and Connection: close, the body.
std::string http_reply(std::string const& status, std::string const& headers, std::string const& body);

// The request line of `request` ("GET /path HTTP/1.1"), without its CR LF.
std::string request_line(std::string const& request);

// The target of the request line: "/path?query", or the whole URL of a
// request to a proxy.
std::string request_target(std::string const& request);

// The value of the first header line `name: value` of `request`, the name
// written exactly so (the tests look at the bytes sent); empty when there is
// none.
std::string header_value(std::string const& request, std::string const& name);

}
