#pragma once

// The HTTP calls of the system's internet API, over libcurl: a session names
// the user agent and the proxy, a connection names the server, a request
// carries one exchange, sent once and read in pieces. All calls block; each
// is safe from any thread, and a handle may be closed from another thread
// while a call on it is running, which aborts that call promptly.
//
// Failures give a null handle or false, and a code for GetLastError on the
// failing thread; nothing above this layer sees a libcurl code.
//
// Every transfer makes its own connection and closes it when its request
// handle is closed; nothing is cached. Handles are numbers that are never
// reused within a run, so a handle closed twice or used after closing fails
// cleanly.

#include <cstdint>

namespace wininet {

struct InternetHandle;
// A session, connection or request handle; null is no handle.
using HINTERNET = InternetHandle*;

constexpr std::uint32_t INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr std::uint32_t INTERNET_OPEN_TYPE_PROXY = 3;
constexpr std::uint32_t INTERNET_SERVICE_HTTP = 3;
constexpr std::uint16_t INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr std::uint16_t INTERNET_DEFAULT_HTTPS_PORT = 443;

// Request flags.
// Always from the server (there is no cache to bypass).
constexpr std::uint32_t INTERNET_FLAG_RELOAD = 0x80000000;
// Accepted; the body is never written to a file.
constexpr std::uint32_t INTERNET_FLAG_NEED_FILE = 0x00000010;
// The cookie store is neither read for the request nor written from its reply.
constexpr std::uint32_t INTERNET_FLAG_NO_COOKIES = 0x00080000;
// A redirect reply is the result; its Location is not followed.
constexpr std::uint32_t INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
// HTTPS, the server's certificate verified against the system's CA store
// (or the file that SSL_CERT_FILE names, and the folder SSL_CERT_DIR names).
constexpr std::uint32_t INTERNET_FLAG_SECURE = 0x00800000;
// A plain-HTTP request may be redirected to HTTPS.
constexpr std::uint32_t INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x00004000;
// A secure request may be redirected to plain HTTP.
constexpr std::uint32_t INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP = 0x00008000;

// Info levels of HttpQueryInfoA, and the modifier that asks for a number.
constexpr std::uint32_t HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr std::uint32_t HTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr std::uint32_t HTTP_QUERY_FLAG_NUMBER64 = 0x08000000;

// Codes of GetLastError.
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr std::uint32_t ERROR_INTERNET_TIMEOUT = 12002;
constexpr std::uint32_t ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr std::uint32_t ERROR_INTERNET_INVALID_URL = 12005;
constexpr std::uint32_t ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr std::uint32_t ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr std::uint32_t ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr std::uint32_t ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr std::uint32_t ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr std::uint32_t ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr std::uint32_t ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr std::uint32_t ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr std::uint32_t ERROR_HTTP_REDIRECT_FAILED = 12156;
constexpr std::uint32_t ERROR_INTERNET_SECURE_FAILURE = 12175;

// The code of the last failed call of this API on the calling thread.
std::uint32_t GetLastError();

// A session: `agent` is the User-Agent of its requests (none when empty).
// INTERNET_OPEN_TYPE_DIRECT ignores `proxy`; INTERNET_OPEN_TYPE_PROXY takes a
// proxy list of entries separated by spaces: "http=host:port" serves http
// URLs only, "https=host:port" https URLs only, a bare "host:port" both. The
// proxy of an entry may be written with its scheme, "http://host:port".
// `proxy_bypass` and `flags` are accepted and unused. Null for another type.
HINTERNET InternetOpenA(char const* agent, std::uint32_t access_type, char const* proxy, char const* proxy_bypass,
    std::uint32_t flags);

// A connection to `server_name` (a host name or address) at `port`; no
// network traffic yet. Null for an invalid session, an empty name, port 0 or
// a service other than INTERNET_SERVICE_HTTP. User, password, flags and
// context are accepted and unused.
HINTERNET InternetConnectA(HINTERNET session, char const* server_name, std::uint16_t port, char const* user_name,
    char const* password, std::uint32_t service, std::uint32_t flags, std::uintptr_t context);

// A request of `verb` (GET when null or empty) on `object_name` (the path
// with its query; "/" when null or empty) with the request flags above.
// Version, referrer and accept types are accepted and unused: the version is
// HTTP/1.1, and Accept and Referer lines come only from the header text sent.
HINTERNET HttpOpenRequestA(HINTERNET connection, char const* verb, char const* object_name, char const* version,
    char const* referrer, char const* const* accept_types, std::uint32_t flags, std::uintptr_t context);

// Sends the request and waits for the final reply's headers (redirects
// followed unless the request forbids it), not for its body: it returns at
// the empty line of the first reply that is neither a 1xx nor a redirect that
// is followed nor a 417 after which the request is sent again (one with a
// body and "Expect: 100-continue" in `headers`). On the wire: the request
// line, Host, the session's User-Agent unless `headers` hold one, the stored
// cookies (unless INTERNET_FLAG_NO_COOKIES), the lines of `headers` in their
// order, and for a request with a body what HTTP needs for it
// (Content-Length, unless `headers` give it); nothing else. Each line of
// `headers` ends with CR LF or LF; empty lines and lines that are no header
// (no name before a colon) are left out, so the request stays valid.
// `headers_length` is the byte count of `headers`, or 0xFFFFFFFF for a
// NUL-terminated text. The body is copied. A request is sent once; false when
// the exchange fails before the reply's headers are in, also when it ends
// after a 1xx (ERROR_HTTP_INVALID_SERVER_RESPONSE).
bool HttpSendRequestA(HINTERNET request, char const* headers, std::uint32_t headers_length, void const* optional,
    std::uint32_t optional_length);

// Opens an http or https `url` under the session in one call: a GET of the
// URL's path and query (its fragment left out) at its host and port, sent
// with `headers` as HttpSendRequestA sends them, under the request flags
// above; INTERNET_FLAG_SECURE follows the URL's scheme. Returns the request
// handle once the final reply's headers are in, to be read and queried like
// one from HttpOpenRequestA; closing it, or the session, ends the exchange.
// Null for an invalid session, a URL that cannot be taken apart
// (ERROR_INTERNET_INVALID_URL), another scheme
// (ERROR_INTERNET_UNRECOGNIZED_SCHEME), or an exchange that fails before the
// reply's headers are in (the code HttpSendRequestA gives). `context` is
// accepted and unused.
HINTERNET InternetOpenUrlA(HINTERNET session, char const* url, char const* headers, std::uint32_t headers_length,
    std::uint32_t flags, std::uintptr_t context);

// Copies up to `bytes_to_read` bytes of the reply body into `buffer`, waiting
// until some have arrived. `*bytes_read` is 0 at the end of the body; the
// call then returns true when the body ended normally and false when the
// transfer failed or was aborted.
bool InternetReadFile(HINTERNET request, void* buffer, std::uint32_t bytes_to_read, std::uint32_t* bytes_read);

// HTTP_QUERY_RAW_HEADERS_CRLF: the final reply's status line and header lines
// (not those of a 1xx or a redirect that was followed), each ended by CR LF,
// and an empty line last, NUL-terminated in `buffer`; `*buffer_length` holds
// the buffer's size in and the count of bytes without the NUL out. When they
// do not fit: false with ERROR_INSUFFICIENT_BUFFER, the buffer untouched and
// `*buffer_length` set to the size needed, NUL included. Fields of a trailer
// after a chunked body are not part of them.
// HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64: the body length that
// the final reply announces, as a 64-bit number in `buffer`, whose size
// `*buffer_length` must give as at least 8 (ERROR_INSUFFICIENT_BUFFER
// otherwise); ERROR_HTTP_HEADER_NOT_FOUND when it announces none.
// Other info levels and a request without a reply fail with
// ERROR_HTTP_HEADER_NOT_FOUND. `index` is unused.
bool HttpQueryInfoA(HINTERNET request, std::uint32_t info_level, void* buffer, std::uint32_t* buffer_length,
    std::uint32_t* index);

// Closes the handle and every handle opened under it; a transfer running on
// any of them is aborted and its calls return at once. Safe while another
// thread is inside a call on the handle. False for a handle that is not open.
bool InternetCloseHandle(HINTERNET handle);

// Puts a cookie into the process-wide cookie store as if `url` had set
// "name=data": `data` is the value, optionally followed by attributes
// ("; path=/", "; domain=...", "; expires=...", "; max-age=...", "; secure").
// The cookie belongs to the URL's host (a domain attribute that the host lies
// in widens it to that domain) and, without a path attribute, to the folder
// of the URL's path. An expiry in the past removes the cookie. False for a URL
// without host, a domain the host does not belong to, or a name or data
// holding tab, CR or LF.
bool InternetSetCookieA(char const* url, char const* name, char const* data);

}
