/*
 * Runs web_request against local servers and checks what reaches them. A raw HTTP server records
 * the exact bytes of each request, so the cases can compare header lines and their order, the
 * percent-encoding of URL bytes, proxy routing, redirects, error pages and what an unreachable
 * server returns. One test hands web_request_worker a memory file that holds only part of a block
 * and expects the file to stay as it was. The SecureWorker fixture makes test certificates, points
 * SSL_CERT_FILE at their CA and clears that variable after each test.
 */
#include "web/web_request_worker.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdlib>

#include "platform/runtime/memory_file.h"
#include "platform/runtime/text_commands.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/running_server.h"
#include "tests/support/test_certificates.h"
#include "web/request_block.h"
#include "web/web_request.h"

using namespace web;
using runtime::ByteSet;
using runtime::Text;
using test_support::http_reply;
using test_support::RawHttpServer;
using test_support::RawReply;

namespace {

// The default lines that the cases below expect when the caller gives no line of the same name;
// each ends in CR LF so cases can concatenate them.
Text const k_agent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; "
                     ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)\r\n";
Text const k_accept = "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
                      "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
                      "application/msword, */*\r\n";
Text const k_language = "Accept-Language: zh-cn\r\n";

// Byte-for-byte conversions between the reply bytes and text, so results compare as strings.
Text text_of(ByteSet const& bytes) { return Text(bytes.begin(), bytes.end()); }
ByteSet bytes_of(Text const& text) { return ByteSet(text.begin(), text.end()); }

TEST(WebRequestWorker, HeaderLinesOnTheWire)
{
    RawHttpServer server([](Text const&) { return RawReply { http_reply("200 OK", "", "ok") }; });
    Text const url = server.url("/p?q=1");
    // Every case expects this Host line first, carrying the server's own port.
    Text const start = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    // The Referer is the request's own full URL, query included.
    Text const referer = "Referer: " + url + "\r\n";
    // Read from the cases: the caller's header lines go right after the agent line. A caller line
    // whose name starts with a default line's name, in any case, replaces that default. For
    // example, "Accept-Language" drops both the Accept and the Accept-Language defaults.
    struct Case {
        char const* name;
        // 1 sends POST and any other value GET, as the verb chosen below shows.
        int method;
        Text headers;
        Text body;
        Text cookies;
        Text expected; // after the request line
    } const cases[] = {
        { "default lines in order", 0, "", "", "", start + k_agent + k_accept + referer + k_language + "\r\n" },
        { "a language line is also an Accept line", 0, "Accept-Language: en-us\r\n", "", "",
            start + k_agent + "Accept-Language: en-us\r\n" + referer + "\r\n" },
        { "the caller's agent, in any case", 0, "user-agent: Foo/1.0\r\n", "", "",
            start + "user-agent: Foo/1.0\r\n" + k_accept + referer + k_language + "\r\n" },
        { "the marker suppresses the Referer line", 0, "RefererNo\r\n", "", "",
            start + k_agent + k_accept + k_language + "\r\n" },
        { "so does the marker in lower case", 0, "X: 1\r\nrefererno\r\n", "", "",
            start + k_agent + "X: 1\r\n" + k_accept + k_language + "\r\n" },
        { "the Cookie line comes last", 0, "", "", "a=1",
            start + k_agent + k_accept + referer + k_language + "Cookie: a=1\r\n\r\n" },
        { "a POST body gets type and length", 1, "", "x=1", "",
            start + k_agent + k_accept + referer + k_language
                + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\nx=1" },
        { "the caller's type stays", 1, "content-type: text/plain\r\n", "x=1&y=22222", "b=2",
            start + k_agent + "content-type: text/plain\r\n" + k_accept + referer + k_language
                + "Content-Length: 11\r\nCookie: b=2\r\n\r\nx=1&y=22222" },
        // No Content-Type line for an empty POST; the length HTTP needs comes from below.
        { "an empty POST", 1, "", "", "", start + k_agent + k_accept + referer + k_language + "Content-Length: 0\r\n\r\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // web_request takes the URL through a variable, so each case starts from a fresh copy.
        Text target = url;
        // Arguments in order: URL, method, no proxy, caller headers, body bytes, cookies.
        ByteSet reply = web_request(target, c.method, std::nullopt, c.headers, bytes_of(c.body), c.cookies);
        EXPECT_EQ(text_of(reply), "ok");
        Text const verb = c.method == 1 ? "POST" : "GET";
        // Content-Length counts body bytes: "x=1" gives 3 and "x=1&y=22222" gives 11.
        EXPECT_EQ(server.last_request(), verb + " /p?q=1 HTTP/1.1\r\n" + c.expected);
    }
}

TEST(WebRequestWorker, BlanksAndControlBytesOfTheUrlGoOutPercentEncoded)
{
    RawHttpServer server([](Text const&) { return RawReply { http_reply("200 OK", "", "ok") }; });
    struct Case {
        char const* name;
        Text path; // as the caller gives it
        Text sent; // on the request line and in the Referer
    } const cases[] = {
        { "a blank and a tab", "/a b?q=x\ty", "/a%20b?q=x%09y" },
        { "DEL and other control bytes", "/d\x7F?c=\x01\x1F", "/d%7F?c=%01%1F" },
        { "CR LF add no header line", "/p?q=1\r\nX-Injected: 1", "/p?q=1%0D%0AX-Injected:%201" },
        { "everything else goes out as it is", "/%41?k=\xC4\xE3&v=\"<>{}|", "/%41?k=\xC4\xE3&v=\"<>{}|" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Text url = server.url(c.path);
        EXPECT_EQ(text_of(web_request(url)), "ok");
        Text const request = server.last_request();
        // Worked case: a blank becomes %20 and a tab %09, while bytes at or above 0x80, quotes and
        // braces pass unchanged.
        EXPECT_EQ(test_support::request_line(request), "GET " + c.sent + " HTTP/1.1");
        // The Referer carries the same encoded form as the request line.
        EXPECT_NE(request.find("\r\nReferer: " + server.url(c.sent) + "\r\n"), Text::npos);
        // Both finds give npos when the text is absent. When it is present, they agree only if its
        // first occurrence is the encoded one, so CR LF never starts a header line of its own.
        EXPECT_EQ(request.find("X-Injected"), request.find("X-Injected:%20")); // only inside the encoded URL
    }
}

TEST(WebRequestWorker, ProxyWithOrWithoutItsScheme)
{
    RawHttpServer proxy([](Text const&) { return RawReply { http_reply("200 OK", "", "via proxy") }; });
    RawHttpServer origin([](Text const&) { return RawReply { http_reply("200 OK", "", "direct") }; });
    Text const address = "127.0.0.1:" + std::to_string(proxy.port());
    for (Text const& given : { address, "http://" + address }) {
        SCOPED_TRACE(given);
        Text url = origin.url("/a");
        EXPECT_EQ(text_of(web_request(url, {}, given)), "via proxy");
        // Through a proxy, the request line carries the absolute URL; rfind with position 0 tests
        // that the request starts with it.
        EXPECT_EQ(proxy.last_request().rfind("GET " + origin.url("/a") + " HTTP/1.1\r\n", 0), 0u);
    }
    // The origin server is never contacted directly.
    EXPECT_TRUE(origin.requests().empty());
}

TEST(WebRequestWorker, RedirectsErrorPagesAndUnreachableServers)
{
    RawHttpServer server([](Text const& request) {
        if (request.rfind("GET /moved", 0) == 0)
            return RawReply { http_reply("302 Found", "Location: /final\r\n", "moved here") };
        if (request.rfind("GET /final", 0) == 0)
            return RawReply { http_reply("200 OK", "", "final") };
        return RawReply { http_reply("404 Not Found", "", "no such page") };
    });
    Text url = server.url("/moved");
    EXPECT_EQ(text_of(web_request(url)), "final");
    url = server.url("/moved");
    // The eighth argument forbids following the 302, so the redirect's own body comes back.
    EXPECT_EQ(text_of(web_request(url, {}, {}, {}, {}, {}, {}, /*forbid_redirect=*/true)), "moved here");
    url = server.url("/missing");
    // An error status still yields the page body, not an empty result.
    EXPECT_EQ(text_of(web_request(url)), "no such page");

    // The temporary server is destroyed at the end of this statement, so nothing listens at the
    // URL it gave.
    Text unreachable = RawHttpServer([](Text const&) { return RawReply {}; }).url("/");
    // An unreachable server gives empty bytes.
    EXPECT_EQ(web_request(unreachable), ByteSet());
}

TEST(WebRequestWorker, FileWithoutACompleteBlockIsLeftAlone)
{
    int file = runtime::create_memory_file();
    runtime::write_text_values(file, "\x09"); // a byte count cut short
    // The worker must leave a file alone when it holds no complete block; reading it back checks
    // that.
    web_request_worker(file);
    runtime::rewind_file(file);
    EXPECT_EQ(runtime::read_text_line(file), "\x09");
    runtime::close_file_number(file);
}

class SecureWorker : public ::testing::Test {
protected:
    // Removing the variable keeps the test CA away from later tests in the same process.
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }
    test_support::TestCertificates m_certificates;
};

TEST_F(SecureWorker, HttpsGoesToTheUrlsPortAndAProxyServesHttpOnly)
{
    ASSERT_TRUE(m_certificates.ok()) << "the openssl command could not make the test certificates";
    // The last argument 1 overwrites any existing value, so the TLS client trusts the certificates
    // made for this test.
    setenv("SSL_CERT_FILE", m_certificates.ca_file().c_str(), 1);
    httplib::SSLServer tls(m_certificates.certificate_file().c_str(), m_certificates.key_file().c_str());
    tls.Get("/s", [](httplib::Request const& request, httplib::Response& response) {
        // The server echoes the Referer it received so that the test can check it.
        response.set_content("secure " + request.get_header_value("Referer"), "text/plain");
    });
    test_support::RunningServer running(tls);
    RawHttpServer proxy([](Text const&) { return RawReply { http_reply("200 OK", "", "via proxy") }; });
    RawHttpServer plain([](Text const&) { return RawReply { http_reply("200 OK", "", "plain") }; });
    Text const proxy_address = "127.0.0.1:" + std::to_string(proxy.port());

    Text url = "https://127.0.0.1:" + std::to_string(running.port()) + "/s";
    // A separate copy of the address, because url is handed to web_request as a variable.
    Text const secure_url = url;
    // HTTPS goes straight to the URL's port despite the proxy argument, sending its own URL as the
    // Referer.
    EXPECT_EQ(text_of(web_request(url, {}, proxy_address)), "secure " + secure_url);
    EXPECT_TRUE(proxy.requests().empty());

    url = plain.url("/a");
    // Plain HTTP with the same proxy argument does go through the proxy.
    EXPECT_EQ(text_of(web_request(url, {}, proxy_address)), "via proxy");
    EXPECT_EQ(proxy.last_request().rfind("GET " + plain.url("/a") + " HTTP/1.1\r\n", 0), 0u);
    EXPECT_TRUE(plain.requests().empty());
}

}
