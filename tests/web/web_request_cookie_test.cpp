#include "web/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/internet/http_read_file.h"
#include "platform/runtime/memory_file.h"
#include "platform/wininet/wininet.h"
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

// What a request sends besides its URL: a GET, or a POST with its body.
struct RequestContent {
    bool post = false;
    Text headers; // each line ended by CR LF
    Text body;
};

// What a plain exchange of the system's internet API gives for `path` under
// `flags`, sending `content`: whether the send succeeds (else its error) and
// how long it takes, the raw headers, the length they announce and the body.
struct ExchangeOutcome {
    bool sent = false;
    std::uint32_t error = 0;
    std::chrono::steady_clock::duration send_time {};
    Text raw_headers;
    std::optional<std::uint64_t> announced;
    Text body;
};

ExchangeOutcome exchange(int port, Text const& path, std::uint32_t flags, RequestContent const& content)
{
    using namespace wininet;
    ExchangeOutcome outcome;
    HINTERNET session = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    HINTERNET connection = InternetConnectA(session, "127.0.0.1", port, "", "", INTERNET_SERVICE_HTTP, 0, 0);
    char const* verb = content.post ? "POST" : "GET";
    HINTERNET request = HttpOpenRequestA(connection, verb, path.c_str(), "HTTP/1.1", "", nullptr, flags, 0);
    auto const start = std::chrono::steady_clock::now();
    outcome.sent = HttpSendRequestA(request, content.headers.c_str(), content.headers.size(), content.body.data(),
        content.body.size());
    outcome.send_time = std::chrono::steady_clock::now() - start;
    if (!outcome.sent)
        outcome.error = GetLastError();
    char raw[4096];
    std::uint32_t length = sizeof raw;
    if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, raw, &length, nullptr))
        outcome.raw_headers.assign(raw, length);
    std::uint64_t announced = 0;
    length = sizeof announced;
    if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64, &announced, &length, nullptr))
        outcome.announced = announced;
    char buffer[2048];
    std::uint32_t count = 0;
    while (InternetReadFile(request, buffer, sizeof buffer, &count) && count > 0)
        outcome.body.append(buffer, count);
    InternetCloseHandle(session);
    return outcome;
}

Text with_folder(Text text, Text const& folder)
{
    for (size_t at; (at = text.find("{folder}")) != Text::npos;)
        text.replace(at, 8, folder);
    return text;
}

Text head_of(Text const& reply) { return reply.substr(0, reply.find("\r\n\r\n") + 4); }

// A request keeps the headers of the reply whose body it gets, and hands only
// that reply's cookies to the store; the automatic handling also keeps those
// of a redirect that is followed, as a browser does. The send returns as soon
// as those headers are in, without waiting for the body: a reply that
// announces a body over the cap is refused at once, however long its server
// then keeps silent.
TEST(WebRequestCookies, TheHeadersAndCookiesAreThoseOfTheReplyWhoseBodyComes)
{
    using namespace std::chrono_literals;
    // "{folder}" stands for the folder of a case and a cookie handling; each
    // reply sets a cookie of its own there.
    Text const final_head = "HTTP/1.1 200 OK\r\nSet-Cookie: fromfinal=1; path={folder}\r\n"
                            "Transfer-Encoding: chunked\r\n\r\n";
    Text const final_body = "a\r\nfinal body\r\n0\r\n\r\n";
    Text const final_reply = final_head + final_body;
    Text const chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nSet-Cookie: head=1; path={folder}\r\n"
                              "Connection: close\r\n\r\n";
    Text const trailer = "0\r\nSet-Cookie: trailer=1; path={folder}\r\nX-Checksum: 9\r\n\r\n";
    struct Case {
        Text name;
        RawReply reply;      // to "{folder}/start"; "{folder}/final" gets final_reply
        bool forbid_redirect;
        bool sent;           // HttpSendRequestA succeeds
        Text raw_headers;
        std::optional<std::uint64_t> announced;
        Text body;
        std::set<Text> automatic; // the cookies stored when the automatic handling is on
        std::set<Text> handed;    // and when only the request hands them over
        bool refused = false;     // web_request and http_read_file give nothing, at once
        std::uint32_t error = 0;  // of HttpSendRequestA when it fails
        RequestContent content = {};
    };
    std::vector<Case> cases;
    // The last has two spaces before its code, which libcurl reads all the same.
    for (Text status :
        { "301 Moved Permanently", "302 Found", "303 See Other", "307 Temporary Redirect", " 302 Found" }) {
        Text const code = status.substr(status.find_first_not_of(' '), 3);
        Text const name = status.starts_with(' ') ? "a two-space " + code : code;
        Text const redirect
            = http_reply(status, "Location: {folder}/final\r\nSet-Cookie: from" + code + "=1; path={folder}\r\n", "moved");
        cases.push_back({ name + " followed", { redirect }, false, true, final_head, std::nullopt, "final body",
            { "from" + code + "=1", "fromfinal=1" }, { "fromfinal=1" } });
        cases.push_back({ name + " not followed", { redirect }, true, true, head_of(redirect), 5, "moved",
            { "from" + code + "=1" }, { "from" + code + "=1" } });
    }
    Text const not_modified
        = "HTTP/1.1 304 Not Modified\r\nLocation: {folder}/final\r\nSet-Cookie: from304=1; path={folder}\r\n\r\n";
    cases.push_back({ "a 304 with a Location is followed", { not_modified }, false, true, final_head, std::nullopt,
        "final body", { "from304=1", "fromfinal=1" }, { "fromfinal=1" } });
    // A 304 has no body; libcurl gives its length as 0.
    cases.push_back({ "a 304 with a Location not followed", { not_modified }, true, true, not_modified, 0, "",
        { "from304=1" }, { "from304=1" } });
    Text const continue_reply = "HTTP/1.1 100 Continue\r\nSet-Cookie: from100=1; path={folder}\r\n\r\n";
    cases.push_back({ "a 100 before the final reply", { continue_reply + final_reply }, false, true, final_head,
        std::nullopt, "final body", { "from100=1", "fromfinal=1" }, { "fromfinal=1" } });
    Text const spaced_continue = "HTTP/1.1  100 Continue\r\nSet-Cookie: fromspaced=1; path={folder}\r\n\r\n";
    cases.push_back({ "a two-space 100 before the final reply", { spaced_continue + final_reply }, false, true,
        final_head, std::nullopt, "final body", { "fromspaced=1", "fromfinal=1" }, { "fromfinal=1" } });
    Text const early_hints
        = "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\nSet-Cookie: from103=1; path={folder}\r\n\r\n";
    cases.push_back({ "a 103 before the final reply", { early_hints + final_reply }, false, true, final_head,
        std::nullopt, "final body", { "from103=1", "fromfinal=1" }, { "fromfinal=1" } });
    // No reply follows what the 100 announces: the exchange has failed.
    cases.push_back({ "a 100, then the end of the connection", { continue_reply }, false, false, "", std::nullopt, "",
        { "from100=1" }, {}, /*refused=*/false, wininet::ERROR_HTTP_INVALID_SERVER_RESPONSE });
    // libcurl sends the request again, and the server answers that one with
    // the final reply (see the server below). The 417 leaves the connection
    // open: after one that closes it, libcurl sends nothing again.
    Text const expectation_failed = "HTTP/1.1 417 Expectation Failed\r\nSet-Cookie: from417=1; path={folder}\r\n"
                                    "Content-Length: 0\r\n\r\n";
    RequestContent const post_expecting_continue { /*post=*/true, "Expect: 100-continue\r\n", "a=1" };
    cases.push_back({ "a 417 to a POST that waits for a 100", { expectation_failed }, false, true, final_head,
        std::nullopt, "final body", { "from417=1", "fromfinal=1" }, { "fromfinal=1" }, /*refused=*/false,
        /*error=*/0, post_expecting_continue });
    cases.push_back({ "a chunked body with a trailer", { chunked_head + "4\r\nbody\r\n" + trailer }, false, true,
        chunked_head, std::nullopt, "body", { "head=1" }, { "head=1" } });
    // The trailer comes straight after the headers.
    cases.push_back({ "an empty chunked body with a trailer", { chunked_head + trailer }, false, true, chunked_head,
        std::nullopt, "", { "head=1" }, { "head=1" } });
    cases.push_back({ "the body 3 s after the headers",
        { .bytes = final_head, .pause_ms = 3000, .after_pause = final_body }, false, true, final_head, std::nullopt,
        "final body", { "fromfinal=1" }, { "fromfinal=1" } });
    Text const over_cap_head = "HTTP/1.1 200 OK\r\nSet-Cookie: big=1; path={folder}\r\nContent-Length: "
        + std::to_string(k_reply_body_limit + 1) + "\r\n\r\n";
    static_assert(k_reply_body_limit == internet::k_read_body_limit);
    cases.push_back({ "an announced length over the cap, then silence", { .bytes = over_cap_head, .hold_ms = 3000 },
        false, true, over_cap_head, k_reply_body_limit + 1, "", { "big=1" }, {}, /*refused=*/true });

    // Folders "/chain<case><a for automatic, h for handed, r for read>". A
    // request that waits for a 100 gets the case's reply and its repeat the
    // final reply, in turn.
    std::mutex answered_mutex;
    std::set<Text> answered;
    RawHttpServer server([&](Text const& request) {
        Text const target = request_target(request);
        Text const folder = folder_of(target);
        Case const& c = cases.at(std::stoul(folder.substr(6)));
        bool repeat = false;
        if (!header_value(request, "Expect").empty()) {
            std::lock_guard lock(answered_mutex);
            repeat = !answered.insert(folder).second;
            if (repeat)
                answered.erase(folder);
        }
        if (target.ends_with("/start") && !repeat) {
            RawReply reply = c.reply;
            reply.bytes = with_folder(reply.bytes, folder);
            return reply;
        }
        if (target.ends_with("/final") || repeat)
            return RawReply { with_folder(final_reply, folder) };
        return cookie_reply(request);
    });
    for (size_t i = 0; i < cases.size(); ++i) {
        Case const& c = cases[i];
        for (bool automatic : { true, false }) {
            Text const folder = "/chain" + std::to_string(i) + (automatic ? "a" : "h");
            SCOPED_TRACE(c.name + (automatic ? ", automatic cookies" : ", cookies handed over"));
            Text url = server.url(folder + "/start");
            auto const start = std::chrono::steady_clock::now();
            RequestContent const& content = c.content;
            ByteSet const body = web_request(url, content.post ? std::optional<int>(1) : std::nullopt, {},
                content.headers, ByteSet(content.body.begin(), content.body.end()), {}, {}, c.forbid_redirect, {},
                !automatic);
            if (c.refused) {
                EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
            }
            EXPECT_EQ(Text(body.begin(), body.end()), c.body);
            EXPECT_EQ(cookies_sent(server, folder), automatic ? c.automatic : c.handed);

            // The same exchange through the system's internet API, as the request makes it.
            std::uint32_t flags = wininet::INTERNET_FLAG_RELOAD | wininet::INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
            if (c.forbid_redirect)
                flags |= wininet::INTERNET_FLAG_NO_AUTO_REDIRECT;
            if (!automatic)
                flags |= wininet::INTERNET_FLAG_NO_COOKIES;
            ExchangeOutcome const outcome = exchange(server.port(), folder + "/start", flags, content);
            EXPECT_EQ(outcome.sent, c.sent);
            EXPECT_EQ(outcome.error, c.error);
            // Every server here sends its headers at once.
            EXPECT_LT(outcome.send_time, 1s);
            EXPECT_EQ(outcome.raw_headers, with_folder(c.raw_headers, folder));
            EXPECT_EQ(outcome.announced, c.announced);
            EXPECT_EQ(outcome.body, c.body);
        }
        if (c.refused) {
            SCOPED_TRACE(c.name + ", read as a start page");
            auto const start = std::chrono::steady_clock::now();
            ByteSet const page = internet::http_read_file(server.url("/chain" + std::to_string(i) + "r/start"));
            EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
            EXPECT_TRUE(page.empty());
        }
    }
}

}
