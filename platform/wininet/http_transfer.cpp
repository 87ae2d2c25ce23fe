#include "platform/wininet/http_transfer.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/wininet/cookie_store.h"
#include "platform/wininet/request_header_list.h"
#include "platform/wininet/wininet.h"

namespace wininet {

namespace {

std::uint32_t translate(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return ERROR_INTERNET_SECURE_FAILURE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_ABORTED_BY_CALLBACK:
        return ERROR_INTERNET_OPERATION_CANCELLED;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// Whether libcurl waits for a 100 before it sends the body, as it reads the
// header lines it is given: only the first Expect line counts ("Expect;"
// too), and only when its value holds 100-continue in any case.
bool waits_for_continue(curl_slist const* lines)
{
    constexpr std::string_view name = "Expect";
    for (; lines; lines = lines->next) {
        std::string_view const line(lines->data);
        if (line.size() > name.size() && starts_with_ignoring_case(line, name)
            && (line[name.size()] == ':' || line[name.size()] == ';'))
            return line[name.size()] == ':' && strcasestr(lines->data + name.size() + 1, "100-continue") != nullptr;
    }
    return false;
}

}

HttpTransfer::HttpTransfer(HttpTransferSettings settings)
    : m_settings(std::move(settings))
{
    initialise_curl();
    m_multi.reset(curl_multi_init());
    m_easy.reset(curl_easy_init());
}

HttpTransfer::~HttpTransfer()
{
    if (m_multi && m_easy && m_sent)
        curl_multi_remove_handle(m_multi.get(), m_easy.get());
    // m_easy goes before m_multi, and both before the header list and body they point at.
}

void HttpTransfer::set_options(std::string_view header_text)
{
    CURL* easy = m_easy.get();
    HttpTransferSettings const& s = m_settings;
    std::string host = s.host.find(':') != std::string::npos ? "[" + s.host + "]" : s.host;
    std::string path = s.path.empty() || s.path[0] != '/' ? "/" + s.path : s.path;
    std::string url = std::string(s.secure ? "https://" : "http://") + host + ":" + std::to_string(s.port) + path;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // An empty proxy also keeps the proxy environment variables out; one
    // written with its scheme is taken as it is.
    std::string proxy = s.proxy.empty() || starts_with_ignoring_case(s.proxy, "http://") ? s.proxy : "http://" + s.proxy;
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!s.agent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, s.agent.c_str());

    bool has_body = !m_body.empty();
    bool sends_body = false;
    if (s.verb == "GET" && !has_body) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (s.verb == "HEAD" && !has_body) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (s.verb == "POST" || has_body) {
        sends_body = true;
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_body.data());
        if (s.verb != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, s.verb.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, s.verb.c_str());
    }
    m_header_list = request_header_list(header_text, sends_body);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_header_list.get());
    // libcurl sends again only a request whose body a 417 kept back; an
    // empty body counts as sent with the headers.
    m_expects_continue = has_body && waits_for_continue(m_header_list.get());

    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, s.follow_redirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 30L);
    std::string redirect_protocols = s.secure ? "https" : "http";
    if (s.secure ? s.redirect_to_http : s.redirect_to_https)
        redirect_protocols = "http,https";
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, redirect_protocols.c_str());

    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // As OpenSSL's own tools do, the environment may name other trusted CAs.
    if (char const* file = std::getenv("SSL_CERT_FILE"); file && *file)
        curl_easy_setopt(easy, CURLOPT_CAINFO, file);
    if (char const* folder = std::getenv("SSL_CERT_DIR"); folder && *folder)
        curl_easy_setopt(easy, CURLOPT_CAPATH, folder);

    if (s.automatic_cookies)
        attach_cookie_store(easy);

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
}

bool HttpTransfer::send(std::string_view header_text, std::string body)
{
    if (m_sent || !m_multi || !m_easy) {
        m_done = true;
        if (m_result == CURLE_OK)
            m_result = CURLE_FAILED_INIT;
        return false;
    }
    m_body = std::move(body);
    set_options(header_text);
    m_sent = true;
    if (curl_multi_add_handle(m_multi.get(), m_easy.get()) != CURLM_OK) {
        m_done = true;
        m_result = CURLE_FAILED_INIT;
        return false;
    }
    drive_until([this] { return m_headers_complete; });
    if (m_done && !m_headers_complete && m_header_block_ended) {
        // The exchange ended after a reply that was to be followed and was
        // not (a refused redirect, a 417 not sent again): that reply is the
        // result. One that only announced the reply to come (a 1xx) is none,
        // and a connection that ends there ends an invalid reply.
        if (m_block_interim) {
            if (m_result == CURLE_OK || translate(m_result) == ERROR_INTERNET_CONNECTION_RESET)
                m_result = CURLE_WEIRD_SERVER_REPLY;
        } else {
            m_headers_complete = true;
        }
    }
    return m_headers_complete;
}

std::optional<std::size_t> HttpTransfer::read(char* buffer, std::size_t size)
{
    if (!m_sent)
        return std::nullopt;
    if (m_paused && m_pending_offset == m_pending.size()) {
        // May hand over the held-back piece at once, through on_body.
        m_paused = false;
        curl_easy_pause(m_easy.get(), CURLPAUSE_CONT);
    }
    drive_until([this] { return m_pending_offset < m_pending.size(); });
    std::size_t count = std::min(size, m_pending.size() - m_pending_offset);
    if (count == 0)
        return m_result == CURLE_OK ? std::optional<std::size_t>(0) : std::nullopt;
    std::memcpy(buffer, m_pending.data() + m_pending_offset, count);
    m_pending_offset += count;
    if (m_pending_offset == m_pending.size()) {
        m_pending.clear();
        m_pending_offset = 0;
    }
    return count;
}

void HttpTransfer::abort()
{
    m_aborted = true;
    if (m_multi)
        curl_multi_wakeup(m_multi.get());
}

std::uint32_t HttpTransfer::error() const { return translate(m_result); }

std::optional<std::uint64_t> HttpTransfer::announced_length() const
{
    curl_off_t length = -1;
    if (!m_headers_complete || curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK
        || length < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

// Body bytes held for the reader before the transfer waits: one buffer of
// libcurl's.
constexpr std::size_t k_pending_limit = 256 * 1024;

template <typename Ready>
void HttpTransfer::drive_until(Ready ready)
{
    while (!m_done && !ready()) {
        if (m_aborted) {
            m_done = true;
            m_result = CURLE_ABORTED_BY_CALLBACK;
            m_pending.clear();
            m_pending_offset = 0;
            return;
        }
        int running = 0;
        CURLMcode performed = curl_multi_perform(m_multi.get(), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE) {
                m_done = true;
                m_result = message->data.result;
            }
        }
        if (performed != CURLM_OK && !m_done) {
            m_done = true;
            m_result = CURLE_FAILED_INIT;
        }
        if (m_done || ready())
            return;
        curl_multi_poll(m_multi.get(), nullptr, 0, 1000, nullptr);
    }
}

std::size_t HttpTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self_pointer)
{
    auto& self = *static_cast<HttpTransfer*>(self_pointer);
    std::size_t length = size * count;
    // Once the final reply's headers are in, what libcurl still hands over
    // here is the trailer of a chunked body: it is dropped.
    if (self.m_headers_complete)
        return length;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (self.m_header_block_ended) {
        // A further reply, after a 1xx or a redirect that is followed.
        self.m_raw_headers.clear();
        self.m_header_block_ended = false;
        self.m_has_location = false;
    }
    self.m_raw_headers.append(line).append("\r\n");
    if (starts_with_ignoring_case(line, "Location:")
        && line.find_first_not_of(" \t", std::strlen("Location:")) != std::string_view::npos)
        self.m_has_location = true;
    if (!line.empty())
        return length;

    // libcurl goes on after this block only to the reply that a 1xx
    // announces, to the target of a redirect that it follows (one that gives
    // a Location, whatever its 3xx status), and to the reply to the request
    // that it sends again after a 417 to one that waited for a 100; any other
    // block is the final reply's. The status is the one libcurl read: a
    // status line may space its code in ways of its own. A 417 that libcurl
    // takes for final after all (one that closes the connection, or one that
    // came after the whole body) is the result once its body or the end comes.
    long status = 0;
    curl_easy_getinfo(self.m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
    self.m_header_block_ended = true;
    self.m_block_interim = status >= 100 && status < 200;
    bool const followed = self.m_settings.follow_redirects && status >= 300 && status < 400 && self.m_has_location;
    bool const sent_again = status == 417 && self.m_expects_continue;
    if (!self.m_block_interim && !followed && !sent_again)
        self.m_headers_complete = true;
    return length;
}

std::size_t HttpTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self_pointer)
{
    auto& self = *static_cast<HttpTransfer*>(self_pointer);
    // libcurl hands over no body of a reply that it follows: the last header
    // block was the final reply's.
    self.m_headers_complete = true;
    // A fast server could fill the pending bytes with the whole body in one
    // go, copied again at every growth; the transfer waits instead until the
    // reader has taken what is there.
    if (self.m_pending.size() - self.m_pending_offset >= k_pending_limit) {
        self.m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    self.m_pending.append(data, size * count);
    return size * count;
}

}
