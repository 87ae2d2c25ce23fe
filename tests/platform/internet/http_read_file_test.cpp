#include "platform/internet/http_read_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/heap_usage.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/wait_until.h"

using internet::http_read_file;
using internet::k_read_body_limit;
using test_support::heap_in_use;
using test_support::http_reply;
using test_support::RawHttpServer;
using test_support::RawReply;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

TEST(HttpReadFile, ReturnsTheBodyWhateverTheStatus)
{
    RawHttpServer server([](std::string const& request) {
        if (request.rfind("GET /start?x=1 ", 0) == 0)
            return RawReply { http_reply("302 Found", "Location: /page\r\n", "") };
        return RawReply { http_reply("404 Not Found", "", std::string("gone\0!", 6)) };
    });
    runtime::ByteSet body = http_read_file("127.0.0.1:" + std::to_string(server.port()) + "/start?x=1");
    EXPECT_EQ(std::string(body.begin(), body.end()), std::string("gone\0!", 6));
    EXPECT_EQ(server.requests().size(), 2u);

    std::string unreachable = RawHttpServer([](std::string const&) { return RawReply {}; }).url("/");
    EXPECT_TRUE(http_read_file(unreachable).empty());
    EXPECT_TRUE(http_read_file("ftp://127.0.0.1/").empty());
}

TEST(HttpReadFile, BodiesOverTheLimitEndAsFailedReads)
{
    constexpr std::size_t limit = k_read_body_limit;
    std::string const whole(limit, 'w');
    auto without_length = [](std::string const& body) { return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body; };
    struct Case {
        char const* name;
        RawReply reply;
        std::string expected;
        bool reads_to_the_limit; // else nothing of the body is read
    } const cases[] = {
        { "a body of the limit comes whole", { http_reply("200 OK", "", whole) }, whole, true },
        { "one byte more is cut off", { without_length(whole + "x") }, "", true },
        { "a body that never ends is cut off", { without_length(""), 0, std::string(65536, 'e') }, "", true },
        // Nothing follows the headers: a read that waited for the body would
        // last until the server gives up.
        { "an announced length over the limit is refused before the body",
            { "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(limit + 1) + "\r\n\r\n", 0, "", 8000 }, "",
            false },
    };
    // What the first exchange of the process sets up and keeps is no part of the heap measured.
    http_read_file(RawHttpServer([](std::string const&) { return RawReply { http_reply("200 OK", "", "") }; }).url("/"));
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const heap_before = heap_in_use();
        runtime::ByteSet result;
        {
            RawHttpServer server([&](std::string const&) { return c.reply; });
            // When the server has sent the limit's bytes (or the read has ended first).
            std::atomic<bool> read_ended { false };
            Clock::time_point limit_sent;
            std::thread watch([&] {
                test_support::wait_until([&] { return read_ended || server.bytes_sent() >= limit; }, 20s, 1ms);
                limit_sent = Clock::now();
            });
            Clock::time_point const start = Clock::now();
            result = http_read_file(server.url("/big"));
            Clock::time_point const end = Clock::now();
            read_ended = true;
            watch.join();
            EXPECT_LT(end - (c.reads_to_the_limit ? limit_sent : start), 1s);
            EXPECT_TRUE(std::string(result.begin(), result.end()) == c.expected)
                << "a result of " << result.size() << " bytes";
            // The transfer stopped at the limit.
            EXPECT_LT(server.bytes_sent(), 2 * limit);
        }
        // Nothing is held but the result, and that in a block of its size.
        EXPECT_LT(heap_in_use(), heap_before + c.expected.size() + (1 << 20));
    }
}

}
