#pragma once

// The runtime's internet library: fetching a URL's content.

#include "platform/runtime/types.h"

namespace internet {

// One HTTP or HTTPS GET of `url` ("http://" assumed when it names no scheme),
// redirects followed, over the system's internet API. Returns the part of the
// body that could be read, whatever the reply's status; empty when the URL
// cannot be taken apart or the server cannot be reached. Blocks until the
// exchange ends; any thread.
runtime::ByteSet http_read_file(runtime::Text const& url);

}
