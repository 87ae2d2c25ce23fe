#pragma once

// Taking a request URL apart, and cutting a text out by markers. Pure
// functions on GBK texts, safe on any thread.
//
// A URL is read as an optional scheme ("http://" or "https://" in any case,
// only at the start), optional user information ending in "@", the host (up
// to the first ":", "/", "?" or "#"), an optional ":" and port, then the path
// and query.

#include <optional>

#include "platform/runtime/types.h"

namespace web {

using runtime::Text;

// The host in lower case; the empty text for an empty URL.
Text url_host(Text const& url);

// Everything from the first "/" after the host and port, in its own case;
// "/" followed by the rest when a "?" follows the host directly; else "/".
Text url_path(Text const& url);

// The port after the host's colon when it is a number from 1 to 65535, else
// the scheme's default: 443 for https, 80 otherwise.
int url_port(Text const& url);

// The URL with every blank, tab, CR, LF, other control byte and DEL written
// as "%" and two upper-case hexadecimal digits; every other byte stays as it
// is. Such bytes cannot stand in a request line, and CR LF in a header line
// would begin another line.
Text url_with_control_bytes_encoded(Text const& url);

// The bytes between the first `left_marker` at or after `start` and the next
// `right_marker` after it, or the empty text when either is missing. Each
// "#引号" in a marker stands for a double quote. The search ignores ASCII case
// unless `case_sensitive` is true; `start` of 0 or less (or omitted) is byte 1.
Text text_between(Text const& text, Text const& left_marker, Text const& right_marker,
    std::optional<int> start = std::nullopt, std::optional<bool> case_sensitive = std::nullopt);

}
