/*
 * Exercises the wininet calls against local servers: RawHttpServer answers with fixed bytes and
 * records each request as received, and an httplib TLS server with certificates signed by a test
 * CA covers secure requests. run opens a session, a connection and a request, sends, reads the
 * body and the raw reply headers, then closes all three handles, so most cases compare its Outcome
 * with expected text. seen turns the server's varying port into PORT, so whole requests compare as
 * fixed strings. The cases cover the exact request bytes, header query sizing, chunked trailers,
 * failure codes, URL opening, proxies, certificate trust, redirects, cancelling by close and
 * cookies.
 */
#include "platform/wininet/wininet.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/raw_http_server.h"
#include "tests/support/running_server.h"
#include "tests/support/test_certificates.h"

using namespace wininet;
using test_support::http_reply;
using test_support::RawHttpServer;
using test_support::RawReply;

namespace {

// The secure tests show the effect of IGNORE_REDIRECT_TO_HTTPS: with it a plain reply's redirect
// to https is followed, with RELOAD alone the body read is empty.
constexpr std::uint32_t k_plain = INTERNET_FLAG_RELOAD | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;

// One request for run; the defaults give a direct GET of / with the plain flags, and port must be
// set to the server's.
struct Exchange {
    std::string agent = "TestAgent/1.0";
    std::string proxy_list;  // empty: direct
    int port = 0;
    std::string verb = "GET";
    std::string path = "/";
    std::uint32_t flags = k_plain;
    std::string headers;
    std::string body;
};

// send_error holds GetLastError only when the send failed; body and raw_headers stay empty when
// nothing could be read.
struct Outcome {
    bool sent = false;
    std::uint32_t send_error = 0;
    std::string body;
    std::string raw_headers;
};

// The body of a sent request, read in small pieces to its end.
std::string read_body(HINTERNET request)
{
    std::string body;
    char buffer[2048];
    std::uint32_t count = 0;
    // Reads 2048 bytes at a time and stops on a failed read or on one of zero bytes, the end of
    // the body.
    while (InternetReadFile(request, buffer, sizeof buffer, &count) && count > 0)
        body.append(buffer, count);
    return body;
}

Outcome run(Exchange const& e)
{
    Outcome outcome;
    HINTERNET session = InternetOpenA(e.agent.c_str(),
        e.proxy_list.empty() ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PROXY, e.proxy_list.c_str(), "", 0);
    HINTERNET connection = InternetConnectA(session, "127.0.0.1", e.port, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connection, e.verb.c_str(), e.path.c_str(), "HTTP/1.1", "", nullptr, e.flags, 0);
    // EXPECT rather than ASSERT, since a fatal gtest assertion cannot be used in a function that
    // returns a value.
    EXPECT_NE(request, nullptr);
    outcome.sent = HttpSendRequestA(request, e.headers.c_str(), e.headers.size(), e.body.data(), e.body.size());
    outcome.send_error = outcome.sent ? 0 : GetLastError();
    outcome.body = read_body(request);
    char raw[4096];
    // length goes in as the buffer size and comes back as the length written; raw_headers is
    // filled only when the query succeeds.
    std::uint32_t length = sizeof raw;
    if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, raw, &length, nullptr))
        outcome.raw_headers.assign(raw, length);
    // Closed from the innermost handle out: request, connection, session.
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
    return outcome;
}

RawReply ok_reply(std::string const&) { return { http_reply("200 OK", "", "fine") }; }

// The request as the server saw it, its variable port made readable.
std::string seen(RawHttpServer const& server)
{
    std::string request = server.last_request();
    std::string port = std::to_string(server.port());
    // Each occurrence of the port is replaced, in the Host line and anywhere else in the request.
    for (size_t at; (at = request.find(port)) != std::string::npos;)
        request.replace(at, port.size(), "PORT");
    return request;
}

TEST(Wininet, RequestOnTheWireCarriesOnlyWhatWasAskedFor)
{
    RawHttpServer server(ok_reply);
    struct Case {
        char const* name;
        std::string verb;
        std::string headers;
        std::string body;
        std::string expected;
    } const cases[] = {
        { "agent and Host only", "GET", "", "",
            "GET /p?q=1 HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nUser-Agent: TestAgent/1.0\r\n\r\n" },
        { "lines in order; empty and nameless lines left out; empty values kept", "GET",
            "B: 2\r\nA: 1\r\n\r\nnot a header\r\nEmpty:\r\nLast: x\r\n\r\n", "",
            "GET /p?q=1 HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nUser-Agent: TestAgent/1.0\r\n"
            "B: 2\r\nA: 1\r\nEmpty:\r\nLast: x\r\n\r\n" },
        { "the caller's agent and Accept replace the own ones", "GET", "user-agent: Foo/1.0\r\nAccept: a/b\r\n", "",
            "GET /p?q=1 HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nuser-agent: Foo/1.0\r\nAccept: a/b\r\n\r\n" },
        { "a body gets its length, not a type", "POST", "X: y\r\n", std::string("a\0b", 3),
            "POST /p?q=1 HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nUser-Agent: TestAgent/1.0\r\nX: y\r\n"
            "Content-Length: 3\r\n\r\n"
                + std::string("a\0b", 3) },
        { "the caller's type and length", "POST", "Content-Type: t/p\r\nContent-Length: 3\r\n", "abc",
            "POST /p?q=1 HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nUser-Agent: TestAgent/1.0\r\n"
            "Content-Type: t/p\r\nContent-Length: 3\r\n\r\nabc" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Host comes first in every case; User-Agent follows unless the caller gives its own, and
        // a body gets only a Content-Length of its size after the caller's lines.
        Outcome outcome = run({ .port = server.port(), .verb = c.verb, .path = "/p?q=1", .headers = c.headers, .body = c.body });
        EXPECT_TRUE(outcome.sent);
        EXPECT_EQ(outcome.body, "fine");
        // The whole request is compared byte for byte, so any extra header the client added would
        // fail the case.
        EXPECT_EQ(seen(server), c.expected);
    }
}

TEST(Wininet, RawHeadersAreTheFinalReplysAndReportTheSizeTheyNeed)
{
    // 3000 bytes of header value push the raw headers past the 2048-byte buffer tried first.
    std::string const reply_headers = "X-Long: " + std::string(3000, 'x') + "\r\n";
    RawHttpServer server([&](std::string const& request) {
        if (request.find("GET /moved") == 0)
            return RawReply { http_reply("302 Found", "Location: /final\r\n", "moved") };
        return RawReply { http_reply("404 Not Found", reply_headers, std::string("no\0page", 7)) };
    });
    HINTERNET session = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    HINTERNET connection = InternetConnectA(session, "127.0.0.1", server.port(), "", "", INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connection, "GET", "/moved", "HTTP/1.1", "", nullptr, k_plain, 0);
    ASSERT_TRUE(HttpSendRequestA(request, "", 0, nullptr, 0));

    std::string small(2048, ' ');
    std::uint32_t length = small.size();
    // A buffer that is too small fails with ERROR_INSUFFICIENT_BUFFER, leaves the buffer untouched
    // and sets length to the size needed, counting the terminating null.
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, small.data(), &length, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, std::string(2048, ' '));
    std::string raw(length, ' ');
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, raw.data(), &length, nullptr));
    // On success length leaves the null out, so the string sized by the first answer is one byte
    // longer than the second.
    EXPECT_EQ(raw.size(), length + 1);
    // Comparing through c_str() stops at the null written into the string's last byte.
    EXPECT_EQ(raw.c_str(),
        "HTTP/1.1 404 Not Found\r\n" + reply_headers + "Content-Length: 7\r\nConnection: close\r\n\r\n");

    // A four-byte buffer makes the 7-byte body, with its null byte inside, come in two reads that
    // must join.
    char buffer[4];
    std::uint32_t count = 0;
    std::string body;
    while (InternetReadFile(request, buffer, sizeof buffer, &count) && count > 0)
        body.append(buffer, count);
    EXPECT_EQ(body, std::string("no\0page", 7));
    EXPECT_TRUE(InternetCloseHandle(session)); // closes the connection and the request under it
    // The request went with its session, so closing it again fails as an invalid handle, and so
    // does reading from it.
    EXPECT_FALSE(InternetCloseHandle(request));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &count));
}

TEST(Wininet, TrailersOfAChunkedBodyAreDropped)
{
    std::string const head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Head: 1\r\n\r\n";
    // The reply sends one chunk of 4 bytes, the zero chunk and then one trailer line.
    RawHttpServer server([&](std::string const&) { return RawReply { head + "4\r\nbody\r\n0\r\nX-Checksum: 9\r\n\r\n" }; });
    Outcome outcome = run({ .port = server.port() });
    EXPECT_EQ(outcome.body, "body");
    // The raw headers are exactly the head: the trailer after the zero chunk is not added to them.
    EXPECT_EQ(outcome.raw_headers, head);
}

TEST(Wininet, FailuresGiveNullHandlesOrFalse)
{
    // An access type of 2 is refused with a null handle.
    EXPECT_EQ(InternetOpenA("a", 2, "", "", 0), nullptr);
    HINTERNET session = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    // An empty server name gives no connection.
    EXPECT_EQ(InternetConnectA(session, "", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0), nullptr);
    EXPECT_EQ(HttpOpenRequestA(session, "GET", "/", "HTTP/1.1", "", nullptr, 0, 0), nullptr); // not a connection

    // Nothing listens on a port just freed.
    int closed_port = RawHttpServer(ok_reply).port();
    Outcome outcome = run({ .port = closed_port });
    EXPECT_FALSE(outcome.sent);
    // A failed send leaves nothing to read and no raw headers, so the Outcome stays empty apart
    // from the error.
    EXPECT_EQ(outcome.send_error, ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(outcome.body, "");
    EXPECT_EQ(outcome.raw_headers, "");
    InternetCloseHandle(session);
}

TEST(Wininet, OpenUrlSendsAGetOfThePathAndQueryOverTheSchemesProtocol)
{
    RawHttpServer server(ok_reply);
    std::string const origin = "http://127.0.0.1:" + std::to_string(server.port());
    HINTERNET session = InternetOpenA("TestAgent/1.0", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);

    // The secure flag follows the scheme: an http URL stays plain.
    HINTERNET request = InternetOpenUrlA(session, (origin + "/p?q=1#part").c_str(), "X: y\r\n", 0xFFFFFFFF,
        k_plain | INTERNET_FLAG_SECURE, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(read_body(request), "fine");
    // The path and query are sent and the fragment is dropped; the secure flag is ignored because
    // the scheme is http.
    EXPECT_EQ(seen(server), "GET /p?q=1 HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nUser-Agent: TestAgent/1.0\r\nX: y\r\n\r\n");
    char raw[256];
    std::uint32_t length = sizeof raw;
    // The handle from InternetOpenUrlA answers header queries like one from HttpOpenRequestA.
    EXPECT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, raw, &length, nullptr));
    EXPECT_TRUE(InternetCloseHandle(request));

    int closed_port = RawHttpServer(ok_reply).port();
    struct Case {
        std::string url;
        std::uint32_t error;
    } const cases[] = {
        { "ftp://127.0.0.1/", ERROR_INTERNET_UNRECOGNIZED_SCHEME },
        { "http://", ERROR_INTERNET_INVALID_URL },
        { "127.0.0.1/no/scheme", ERROR_INTERNET_INVALID_URL },
        { "http://127.0.0.1:" + std::to_string(closed_port) + "/", ERROR_INTERNET_CANNOT_CONNECT },
    };
    // ftp is refused by scheme, a URL with no host or no scheme is invalid, and a well-formed http
    // URL to a closed port fails only on connecting.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(InternetOpenUrlA(session, c.url.c_str(), "", 0, k_plain, 0), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    InternetCloseHandle(session);
    // Once the session is closed, its handle is invalid for opening URLs too.
    EXPECT_EQ(InternetOpenUrlA(session, origin.c_str(), "", 0, k_plain, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Wininet, ClosingFromAnotherThreadAbortsABlockedRead)
{
    // The reply is held back far longer than the 2000 ms the test allows, so the send is still
    // blocked when the other thread closes the session 200 ms in.
    RawHttpServer server([](std::string const&) { return RawReply { http_reply("200 OK", "", "late"), 5000 }; });
    HINTERNET session = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    HINTERNET connection = InternetConnectA(session, "127.0.0.1", server.port(), "", "", INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connection, "GET", "/", "HTTP/1.1", "", nullptr, k_plain, 0);

    auto start = std::chrono::steady_clock::now();
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(InternetCloseHandle(session));
    });
    // The send returns false with OPERATION_CANCELLED once the session is closed under it, before
    // any reply arrives.
    EXPECT_FALSE(HttpSendRequestA(request, "", 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
    auto waited = std::chrono::steady_clock::now() - start;
    closer.join();
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    char buffer[16];
    // count starts at 7 so the check below shows that the failed read sets it to 0.
    std::uint32_t count = 7;
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &count));
    EXPECT_EQ(count, 0u);
}

TEST(Wininet, ProxyListServesOnlyItsScheme)
{
    RawHttpServer proxy([](std::string const&) { return RawReply { http_reply("200 OK", "", "from proxy") }; });
    RawHttpServer origin([](std::string const&) { return RawReply { http_reply("200 OK", "", "direct") }; });
    std::string const list = "http=127.0.0.1:" + std::to_string(proxy.port());

    Outcome outcome = run({ .proxy_list = list, .port = origin.port(), .path = "/a" });
    EXPECT_EQ(outcome.body, "from proxy");
    // The proxy gets the absolute URL in its request line and no Proxy-Connection header, and the
    // origin gets nothing.
    EXPECT_EQ(proxy.last_request().rfind("GET http://127.0.0.1:" + std::to_string(origin.port()) + "/a HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(proxy.last_request().find("Proxy-Connection"), std::string::npos);
    EXPECT_TRUE(origin.requests().empty());

    // The entry for another scheme leaves http direct.
    outcome = run({ .proxy_list = "https=127.0.0.1:" + std::to_string(proxy.port()), .port = origin.port() });
    EXPECT_EQ(outcome.body, "direct");
    EXPECT_EQ(proxy.requests().size(), 1u);
}

// A TLS server whose certificate the test CA signed, on a port of its own.
class SecureExchange : public ::testing::Test {
protected:
    // The certificates are made once for the suite with the openssl command and shared by its
    // tests; a failure stops the suite at setup.
    static void SetUpTestSuite()
    {
        s_certificates = new test_support::TestCertificates;
        ASSERT_TRUE(s_certificates->ok()) << "the openssl command could not make the test certificates";
    }
    static void TearDownTestSuite() { delete s_certificates; }
    // Tests point SSL_CERT_FILE at the test CA; removing it after each test keeps the next test's
    // first request untrusted.
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    static test_support::TestCertificates* s_certificates;
};
test_support::TestCertificates* SecureExchange::s_certificates = nullptr;

TEST_F(SecureExchange, VerifiesAgainstTheTrustedCaAndTakesRedirectsFromHttp)
{
    httplib::SSLServer tls(s_certificates->certificate_file().c_str(), s_certificates->key_file().c_str());
    tls.Get("/secret", [](httplib::Request const& request, httplib::Response& response) {
        response.set_content("secret over " + std::to_string(request.local_port), "text/plain");
    });
    test_support::RunningServer running(tls);
    // The body echoes the server's port, so with any port but 443 a request that fell back to the
    // default https port would show.
    ASSERT_NE(running.port(), 443);
    std::uint32_t const secure = INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE;

    // Without the test CA the server is not trusted.
    Outcome outcome = run({ .port = running.port(), .path = "/secret", .flags = secure });
    EXPECT_FALSE(outcome.sent);
    // Without a trusted CA the send fails with SECURE_FAILURE and nothing is read.
    EXPECT_EQ(outcome.send_error, ERROR_INTERNET_SECURE_FAILURE);
    EXPECT_EQ(outcome.body, "");

    // From here on in this test the server's certificate chains to a trusted CA.
    setenv("SSL_CERT_FILE", s_certificates->ca_file().c_str(), 1);
    outcome = run({ .port = running.port(), .path = "/secret", .flags = secure });
    EXPECT_EQ(outcome.body, "secret over " + std::to_string(running.port()));

    // A plain request may be sent on to HTTPS; a proxy for http is not used for it.
    RawHttpServer plain([&](std::string const&) {
        return RawReply { http_reply("302 Found",
            "Location: https://127.0.0.1:" + std::to_string(running.port()) + "/secret\r\n", "") };
    });
    RawHttpServer proxy([&](std::string const&) { return RawReply { http_reply("200 OK", "", "from proxy") }; });
    // With k_plain the plain server's 302 to https is followed over TLS and the secret comes back.
    outcome = run({ .port = plain.port(), .path = "/secret", .flags = k_plain });
    EXPECT_EQ(outcome.body, "secret over " + std::to_string(running.port()));
    outcome = run({ .proxy_list = "http=127.0.0.1:" + std::to_string(proxy.port()), .port = running.port(),
        .path = "/secret", .flags = secure });
    EXPECT_EQ(outcome.body, "secret over " + std::to_string(running.port()));
    // An http proxy entry is not used for an https request, so the proxy sees no request at all.
    EXPECT_TRUE(proxy.requests().empty());
    outcome = run({ .port = plain.port(), .path = "/secret", .flags = INTERNET_FLAG_RELOAD });
    // With RELOAD alone the redirect to https gives no secret, only an empty body.
    EXPECT_EQ(outcome.body, "");
}

TEST_F(SecureExchange, OpenUrlOfAnHttpsUrlIsSecure)
{
    httplib::SSLServer tls(s_certificates->certificate_file().c_str(), s_certificates->key_file().c_str());
    tls.Get("/secret", [](httplib::Request const&, httplib::Response& response) {
        response.set_content("secret", "text/plain");
    });
    test_support::RunningServer running(tls);
    setenv("SSL_CERT_FILE", s_certificates->ca_file().c_str(), 1);
    HINTERNET session = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    std::string const url = "https://127.0.0.1:" + std::to_string(running.port()) + "/secret";
    // The https scheme makes the request secure although k_plain carries no INTERNET_FLAG_SECURE.
    HINTERNET request = InternetOpenUrlA(session, url.c_str(), "", 0, k_plain, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(read_body(request), "secret");
    // Closing the session also closes the request opened under it.
    InternetCloseHandle(session);
}

TEST(Wininet, CookieStoreIsWrittenBySetCookieAndByReplies)
{
    RawHttpServer server([](std::string const& request) {
        if (request.find("GET /jar/set") == 0)
            return RawReply { http_reply("200 OK", "Set-Cookie: got=1; path=/jar\r\n", "") };
        return RawReply { http_reply("200 OK", "", "") };
    });
    // Runs one request and returns the Cookie header value the server saw, empty when none was
    // sent.
    auto cookie_line = [&](std::string const& path, std::uint32_t flags = k_plain) {
        run({ .port = server.port(), .path = path, .flags = flags });
        return test_support::header_value(server.last_request(), "Cookie");
    };
    std::string const host = "http://127.0.0.1";

    // A cookie set for path /jar goes out for /jar/x only, and not at all when the request carries
    // NO_COOKIES.
    EXPECT_TRUE(InternetSetCookieA(host.c_str(), "a", "1; path=/jar"));
    EXPECT_EQ(cookie_line("/jar/x"), "a=1");
    EXPECT_EQ(cookie_line("/elsewhere"), "");
    EXPECT_EQ(cookie_line("/jar/x", k_plain | INTERNET_FLAG_NO_COOKIES), "");

    // A reply's cookie is stored, unless the request keeps out of the store.
    cookie_line("/jar/set", k_plain | INTERNET_FLAG_NO_COOKIES);
    // With NO_COOKIES the reply's Set-Cookie was not stored, so only a=1 comes back.
    EXPECT_EQ(cookie_line("/jar/x"), "a=1");
    cookie_line("/jar/set");
    // The stored reply cookie is listed before a=1 in the Cookie line.
    EXPECT_EQ(cookie_line("/jar/x"), "got=1; a=1");

    // An expiry in the past removes a cookie; a foreign domain is refused.
    EXPECT_TRUE(InternetSetCookieA(host.c_str(), "got", "x; path=/jar; max-age=0"));
    EXPECT_TRUE(InternetSetCookieA(host.c_str(), "a", "1; path=/jar; expires=Thu, 01 Jan 1998 00:00:00 GMT"));
    // max-age=0 and a past expiry together leave no cookie for /jar/x, so the line is empty.
    EXPECT_EQ(cookie_line("/jar/x"), "");
    // A domain attribute naming another host is refused, and so is an empty URL.
    EXPECT_FALSE(InternetSetCookieA(host.c_str(), "b", "2; domain=vornak.test"));
    EXPECT_FALSE(InternetSetCookieA("", "b", "2"));
}

}
