#pragma once

// libcurl as this layer uses it: the one-time global set-up, reading a parsed
// URL, and owners for its handles. Internal to platform/wininet.

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace wininet {

// Initialises libcurl once per process; any thread, any number of times.
void initialise_curl();

// One part of a URL parsed into `url`, read with curl_url_get's `flags`;
// nothing when the URL has no such part.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0);

struct CurlEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

}
