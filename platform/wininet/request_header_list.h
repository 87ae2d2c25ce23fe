#pragma once

// The header text of a request as libcurl header entries. Internal to
// platform/wininet.

#include <string_view>

#include "platform/wininet/curl_library.h"

namespace wininet {

// One entry per header line of `header_text`, in order: lines end with CR LF,
// LF or CR; empty lines and lines with no name before a colon are left out,
// so that the request stays valid HTTP. A line with an empty value is still
// sent (as "Name:"). Then entries that keep libcurl's own lines out of the
// request unless the text names them: Accept, Expect and Proxy-Connection,
// and for a request sent with a body (even an empty one), Content-Type. Null
// for no entries at all.
CurlList request_header_list(std::string_view header_text, bool sends_body);

}
