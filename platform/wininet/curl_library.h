#pragma once

// libcurl as this layer uses it: the one-time global set-up, reading a parsed
// URL, and owners for its handles. Internal to platform/wininet.

#include <curl/curl.h>

#include <optional>
#include <string>

#include "platform/handles/owned.h"

namespace wininet {

// Initialises libcurl once per process; any thread, any number of times.
void initialise_curl();

// One part of a URL parsed into `url`, read with curl_url_get's `flags`;
// nothing when the URL has no such part.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0);

using CurlEasy = handles::Owned<CURL, curl_easy_cleanup>;
using CurlMulti = handles::Owned<CURLM, curl_multi_cleanup>;
using CurlUrl = handles::Owned<CURLU, curl_url_cleanup>;
using CurlList = handles::Owned<curl_slist, curl_slist_free_all>;
// A text that libcurl made (curl_url_get's parts).
using CurlString = handles::Owned<char, curl_free>;

}
