#pragma once

// The runtime's internet library: fetching a URL's content.

#include <cstddef>

#include "platform/runtime/types.h"

namespace internet {

// The most body bytes that one read keeps (16 MiB), the same cap as
// web_request's replies: no server can make the program hold more for one
// page.
constexpr std::size_t k_read_body_limit = 16 * 1024 * 1024;

// One HTTP or HTTPS GET of `url` ("http://" assumed when it names no scheme),
// redirects followed, over the system's internet API. Returns the part of the
// body that could be read, whatever the reply's status; empty when the URL
// cannot be taken apart or the server cannot be reached, and when the body is
// longer than k_read_body_limit: a reply that announces such a length is
// refused before its body, any other is aborted once its bytes pass the
// limit, and what was read of it is released. Blocks until the exchange ends;
// any thread.
runtime::ByteSet http_read_file(runtime::Text const& url);

}
