#pragma once

// The process-wide cookie store: the cookies of the run, in memory only,
// shared by every transfer that uses automatic cookie handling and written by
// InternetSetCookieA. Safe from several threads at once. Internal to
// platform/wininet.

#include <curl/curl.h>

#include <string>

namespace wininet {

// Has the transfer send the stored cookies that match its URL and store the
// cookies its replies set.
void attach_cookie_store(CURL* easy);

// Stores the cookie "name=data" (data: value and attributes) for `url`, as
// InternetSetCookieA documents. False when it cannot be stored.
bool store_cookie(std::string const& url, std::string const& name, std::string const& data);

}
