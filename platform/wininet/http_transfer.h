#pragma once

// One HTTP exchange over libcurl, sent once and read in pieces, that another
// thread can abort. Internal to platform/wininet: the request handle owns one.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/wininet/curl_library.h"

namespace wininet {

struct HttpTransferSettings {
    std::string agent;         // the User-Agent line unless the header text has one; none when empty
    std::string proxy;         // host:port or http://host:port of the HTTP proxy; empty for a direct exchange
    std::string host;
    std::uint16_t port = 80;
    bool secure = false;       // HTTPS, certificate verified
    std::string verb = "GET";
    std::string path = "/";    // with its query
    bool follow_redirects = true;
    bool redirect_to_https = false;  // a plain-HTTP exchange may be redirected to HTTPS
    bool redirect_to_http = false;   // a secure exchange may be redirected to plain HTTP
    bool automatic_cookies = true;   // the cookie store is read and written
};

// Used by one thread at a time, except abort(), which any thread may call.
class HttpTransfer {
public:
    explicit HttpTransfer(HttpTransferSettings settings);
    ~HttpTransfer();
    HttpTransfer(HttpTransfer const&) = delete;
    HttpTransfer& operator=(HttpTransfer const&) = delete;

    // Sends the request and blocks until the final reply's headers are in,
    // the exchange failed or it was aborted: it returns at their empty line,
    // not at the body. The final reply is the first that libcurl neither
    // goes on from (a 1xx) nor follows (a redirect with a Location, when
    // redirects are followed) nor answers by sending the request again (a
    // 417 to a request with a body and "Expect: 100-continue"). False when
    // no reply came, also when the exchange ended after a 1xx (see error():
    // ERROR_HTTP_INVALID_SERVER_RESPONSE when the connection ended there); a
    // second send fails.
    bool send(std::string_view header_text, std::string body);

    // Moves up to `size` body bytes into `buffer`, blocking until some are
    // there. 0 at the end of the body; nullopt when the exchange failed or was
    // aborted and no byte is left.
    std::optional<std::size_t> read(char* buffer, std::size_t size);

    // The final reply's status line and header lines, each ended by CR LF,
    // and an empty line; empty until send has them. A redirect that was to
    // be followed and could not be is the final reply; the fields of a
    // trailer are not among them.
    std::string const& raw_headers() const { return m_headers_complete ? m_raw_headers : m_no_headers; }

    // The body length that the final reply announces; nothing while its
    // headers are not known or when it announces none.
    std::optional<std::uint64_t> announced_length() const;

    // Ends the exchange as soon as possible: a blocked send or read returns.
    void abort();

    // The code (wininet.h) of the failure that ended the exchange; 0 for none.
    std::uint32_t error() const;

private:
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    void set_options(std::string_view header_text);
    template <typename Ready>
    void drive_until(Ready ready);

    HttpTransferSettings m_settings;
    std::string m_body;
    CurlList m_header_list;
    CurlMulti m_multi;
    CurlEasy m_easy;

    bool m_expects_continue = false;   // a 417 may make libcurl send the request again
    bool m_sent = false;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    std::atomic<bool> m_aborted { false };

    std::string m_raw_headers;         // of the reply being received
    std::string const m_no_headers;
    bool m_has_location = false;       // the reply being received gives a Location
    bool m_header_block_ended = false; // m_raw_headers end with their empty line
    bool m_block_interim = false;      // the block that ended is a 1xx
    bool m_headers_complete = false;   // m_raw_headers are the final reply's
    std::string m_pending;             // body bytes received, not read yet
    std::size_t m_pending_offset = 0;
    bool m_paused = false;             // the transfer waits until m_pending has been read
};

}
