#include "web/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "platform/runtime/memory_file.h"
#include "tests/support/raw_http_server.h"
#include "web/web_request_worker_link.h"

using namespace web;
using runtime::ByteSet;
using runtime::Text;
using test_support::header_value;
using test_support::http_reply;
using test_support::RawHttpServer;
using test_support::RawReply;
using test_support::request_target;

// The cookie store lives for the whole process: this binary holds the tests
// that write into it, each with cookie names of its own.
namespace {

Text folder_of(Text const& target) { return target.substr(0, target.find('/', 1)); }

// Sets the cookie that the query names ("/<folder>/set?name=value") for the
// folder of the path, `set_delay_ms` after the request, and reports the
// Cookie line it was sent.
RawReply cookie_reply(Text const& request, Text const& extra_headers = "", int set_delay_ms = 0)
{
    Text const target = request_target(request);
    Text headers = extra_headers;
    size_t query = target.find("/set?");
    if (query != Text::npos)
        headers += "Set-Cookie: " + target.substr(query + 5) + "; path=" + folder_of(target) + "\r\n";
    Text const sent = header_value(request, "Cookie");
    return RawReply { http_reply("200 OK", headers, sent), query != Text::npos ? set_delay_ms : 0 };
}

// A server of cookie_reply. Each test uses a folder of its own.
RawHttpServer cookie_server(Text const& extra_headers = "", int set_delay_ms = 0)
{
    return RawHttpServer([extra_headers, set_delay_ms](Text const& request) {
        return cookie_reply(request, extra_headers, set_delay_ms);
    });
}

// The cookies of the Cookie line, sorted: the store chooses their order.
std::set<Text> cookies_sent(RawHttpServer const& server, Text const& folder, bool no_auto_cookies = false)
{
    Text url = server.url(folder + "/look");
    ByteSet reply = web_request(url, {}, {}, {}, {}, {}, {}, {}, {}, no_auto_cookies);
    std::set<Text> cookies;
    std::istringstream line(Text(reply.begin(), reply.end()));
    for (Text cookie; std::getline(line >> std::ws, cookie, ';');)
        cookies.insert(cookie);
    return cookies;
}

void set(RawHttpServer const& server, Text const& folder, Text const& cookie, bool skip_cookie_store,
    bool no_auto_cookies)
{
    Text url = server.url(folder + "/set?" + cookie);
    web_request(url, {}, {}, {}, {}, {}, {}, {}, skip_cookie_store, no_auto_cookies);
}

TEST(WebRequestCookies, ReceivedCookiesAreStoredAndSentBack)
{
    RawHttpServer server = cookie_server();
    // Kept out of the store only when both the store and the automatic handling are off.
    set(server, "/stored", "kept_out=1", /*skip_cookie_store=*/true, /*no_auto_cookies=*/true);
    EXPECT_EQ(cookies_sent(server, "/stored"), std::set<Text>());
    // Handed to the store by the worker, although the automatic handling is off.
    set(server, "/stored", "handed=1", false, true);
    EXPECT_EQ(cookies_sent(server, "/stored"), std::set<Text>({ "handed=1" }));
    // Stored by the automatic handling, although the worker skips the store.
    set(server, "/stored", "automatic=1", true, false);
    EXPECT_EQ(cookies_sent(server, "/stored"), std::set<Text>({ "handed=1", "automatic=1" }));
    // A request without automatic cookies sends none of them.
    EXPECT_EQ(cookies_sent(server, "/stored", /*no_auto_cookies=*/true), std::set<Text>());

    // Given cookies replace the stored ones in that request.
    Text url = server.url("/stored/look");
    ByteSet reply = web_request(url, {}, {}, {}, {}, Text("mine=2"));
    EXPECT_EQ(Text(reply.begin(), reply.end()), "mine=2");
}

TEST(WebRequestCookies, ACookieThatComesAfterTheGiveUpIsNotStored)
{
    RawHttpServer server = cookie_server("", /*set_delay_ms=*/2000);
    Text url = server.url("/late/set?late=1");
    ByteSet const reply = web_request(url, {}, {}, {}, {}, {}, /*timeout_s=*/1);
    EXPECT_EQ(Text(reply.begin(), reply.end()), k_web_request_timeout_text);
    // Well past the reply's time, and the time a worker would take to store it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(cookies_sent(server, "/late"), std::set<Text>());
}

// A worker given up once its reply is in hand stores none of its cookies.
TEST(WebRequestCookies, AGivenUpWorkerStoresNoCookie)
{
    RawHttpServer server = cookie_server();
    int const file = runtime::create_memory_file();
    expect_worker(file);
    {
        WorkerLink link(file);
        EXPECT_TRUE(link.store_cookie("http://127.0.0.1", "before", "1; path=/link"));
        give_up_worker(file);
        EXPECT_FALSE(link.store_cookie("http://127.0.0.1", "after", "1; path=/link"));
    }
    runtime::close_file_number(file);
    EXPECT_EQ(cookies_sent(server, "/link"), std::set<Text>({ "before=1" }));
}

TEST(WebRequestCookies, CookiesOfAReplyWithLongHeadersReachTheStore)
{
    RawHttpServer server = cookie_server("X-Padding: " + Text(3000, 'p') + "\r\n");
    set(server, "/long", "long_reply=1", /*skip_cookie_store=*/false, /*no_auto_cookies=*/true);
    EXPECT_EQ(cookies_sent(server, "/long"), std::set<Text>({ "long_reply=1" }));
}

TEST(WebRequestCookies, TrailersOfAChunkedReplyLeaveItsHeadersAndCookies)
{
    // "/<folder>/chunked" sets a cookie in its headers and another in its trailer.
    RawHttpServer server([](Text const& request) {
        Text const target = request_target(request);
        if (target.find("/chunked") == Text::npos)
            return cookie_reply(request);
        Text const folder = folder_of(target);
        return RawReply { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nSet-Cookie: head=1; path=" + folder
            + "\r\nConnection: close\r\n\r\n4\r\nbody\r\n0\r\nSet-Cookie: trailer=1; path=" + folder
            + "\r\nX-Checksum: 9\r\n\r\n" };
    });
    for (bool no_auto_cookies : { false, true }) {
        Text const folder = no_auto_cookies ? "/trailer_manual" : "/trailer_automatic";
        SCOPED_TRACE(folder);
        Text url = server.url(folder + "/chunked");
        ByteSet const body = web_request(url, {}, {}, {}, {}, {}, {}, {}, {}, no_auto_cookies);
        EXPECT_EQ(Text(body.begin(), body.end()), "body");
        EXPECT_EQ(cookies_sent(server, folder), std::set<Text>({ "head=1" }));
    }
}

}
