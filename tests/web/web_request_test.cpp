#include "web/web_request.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "platform/runtime/memory_file.h"
#include "platform/runtime/number_commands.h"
#include "platform/runtime/text_commands.h"
#include "tests/support/heap_usage.h"
#include "tests/support/program_arguments.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/wait_until.h"
#include "web/request_block.h"

using namespace web;
using runtime::ByteSet;
using runtime::Text;
using test_support::heap_in_use;
using test_support::http_reply;
using test_support::RawHttpServer;
using test_support::RawReply;
using test_support::wait_until;
using namespace std::chrono_literals;

namespace {

Text text_of(ByteSet const& bytes) { return Text(bytes.begin(), bytes.end()); }

// Answers /slow after `delay` ms with "late" and everything else at once with
// the path it asked for. Durations are bounded by the call's own limit plus
// at least a second, and a slow reply comes well after that bound.
RawReply answer(Text const& request, int slow_delay_ms)
{
    Text const path = test_support::request_target(request);
    if (path == "/slow")
        return { http_reply("200 OK", "", "late"), slow_delay_ms };
    return { http_reply("200 OK", "", "body of " + path) };
}

class WebRequest : public ::testing::Test {
protected:
    std::int64_t elapsed_since(std::int64_t start) { return runtime::monotonic_milliseconds() - start; }

    test_support::ProgramArguments m_arguments { { "web_request_test" } };
    QCoreApplication m_application { m_arguments.count(), m_arguments.values() };
    RawHttpServer m_server { [](Text const& request) { return answer(request, 10000); } };
};

TEST_F(WebRequest, TimeoutTextIsFixed)
{
    EXPECT_EQ(k_web_request_timeout_text.size(), 94u);
    EXPECT_EQ(k_web_request_timeout_text.substr(0, 4), "\xB3\xAC\xCA\xB1"); // 超时
}

TEST_F(WebRequest, EmptyUrlsAndTheSchemeFix)
{
    for (Text blank : { "", "   ", " \xA1\xA1 " }) {
        Text url = blank;
        EXPECT_EQ(web_request(url), ByteSet());
        EXPECT_EQ(url, blank);
    }
    EXPECT_TRUE(m_server.requests().empty());

    Text url = "127.0.0.1:" + std::to_string(m_server.port()) + "/a";
    EXPECT_EQ(text_of(web_request(url)), "body of /a");
    EXPECT_EQ(url, m_server.url("/a"));
    url = m_server.url("/b");
    web_request(url);
    EXPECT_EQ(url, m_server.url("/b"));
}

TEST_F(WebRequest, BodiesComeBackWhole)
{
    std::mt19937 random(7);
    Text picture(100000, '\0');
    for (char& byte : picture)
        byte = static_cast<char>(random() % 4 == 0 ? 0 : random());
    RawHttpServer server([&](Text const& request) {
        return RawReply { http_reply("200 OK", "", request.find("/empty") != Text::npos ? "" : picture) };
    });
    Text url = server.url("/picture");
    EXPECT_EQ(text_of(web_request(url)), picture);
    url = server.url("/empty");
    EXPECT_EQ(web_request(url), ByteSet());
}

TEST_F(WebRequest, TimeoutEndsTheCallWithinItsLimitWhileTimersFire)
{
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    Text url = m_server.url("/slow");
    std::int64_t start = runtime::monotonic_milliseconds();
    ByteSet result = web_request(url, {}, {}, {}, {}, {}, /*timeout_s=*/1);
    std::int64_t elapsed = elapsed_since(start);
    EXPECT_EQ(text_of(result), k_web_request_timeout_text);
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 1000 + 1000);
    // A hundred are due; a wait that dispatched only at its end would see one.
    EXPECT_GE(ticks, 10);
}

TEST_F(WebRequest, LastInputBeforeTheDeadlineDoesNotStretchTheWait)
{
    // One event late in the limit: the wait after it gets only the time left,
    // not the whole limit again (which would end it near 3.8 s).
    bool fired = false;
    QTimer::singleShot(1800, [&] { fired = true; });
    Text url = m_server.url("/slow");
    std::int64_t start = runtime::monotonic_milliseconds();
    ByteSet result = web_request(url, {}, {}, {}, {}, {}, /*timeout_s=*/2);
    EXPECT_TRUE(fired);
    EXPECT_EQ(text_of(result), k_web_request_timeout_text);
    EXPECT_LT(elapsed_since(start), 2000 + 1000);
}

TEST_F(WebRequest, NoTimeLeftGivesTheTimeoutTextAtOnce)
{
    for (int timeout_s : { 0, -5 }) {
        Text url = m_server.url("/slow");
        std::int64_t start = runtime::monotonic_milliseconds();
        EXPECT_EQ(text_of(web_request(url, {}, {}, {}, {}, {}, timeout_s)), k_web_request_timeout_text);
        EXPECT_LT(elapsed_since(start), 0 + 1000);
    }
}

TEST_F(WebRequest, HandlerMayRequestAgainDuringTheWait)
{
    RawHttpServer server([](Text const& request) { return answer(request, 300); });
    Text inner_result;
    QTimer::singleShot(50, [&] {
        Text inner = server.url("/inner");
        inner_result = text_of(web_request(inner));
    });
    Text outer = server.url("/slow");
    EXPECT_EQ(text_of(web_request(outer)), "late");
    EXPECT_EQ(inner_result, "body of /inner");
}

TEST_F(WebRequest, AGivenUpWorkersTransferIsAborted)
{
    Text url = m_server.url("/slow");
    EXPECT_EQ(text_of(web_request(url, {}, {}, {}, {}, {}, /*timeout_s=*/1)), k_web_request_timeout_text);
    // Its reply is due only after ten seconds; its connection closes within
    // a second of the give-up.
    EXPECT_TRUE(wait_until([&] { return m_server.closed_by_clients() == 1; }, 1s));
}

TEST_F(WebRequest, KillThreadGivesUpAWorkerWaitingInItsTransfer)
{
    Text const url = m_server.url("/slow");
    int const file = runtime::create_memory_file();
    ASSERT_TRUE(write_request_block(file, make_request_block(url, 0, "", "", {}, "", 0, 0, 0)));
    ByteSet const written = runtime::memory_file_contents(file);
    kernel32::HANDLE const worker = start_worker(file);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(wait_until([&] { return m_server.requests().size() == 1; }, 5s)) << "no request came";

    EXPECT_TRUE(kill_thread(worker));
    EXPECT_TRUE(wait_until([&] { return m_server.closed_by_clients() == 1; }, 1s)) << "the transfer goes on";
    EXPECT_EQ(kernel32::WaitForSingleObject(worker, 1000), kernel32::WAIT_OBJECT_0) << "the worker does not end";
    EXPECT_EQ(runtime::memory_file_contents(file), written) << "the worker wrote its block back";
    EXPECT_FALSE(kill_thread(worker)); // given up once: no longer a worker
    kernel32::CloseHandle(worker);
    runtime::close_file_number(file);
}

TEST_F(WebRequest, RepliesOverTheLimitEndAsFailedExchanges)
{
    constexpr std::size_t limit = k_reply_body_limit;
    Text const whole(limit, 'w');
    auto without_length = [](Text const& body) { return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body; };
    struct Case {
        char const* name;
        RawReply reply;
        Text expected;
        bool reads_to_the_limit; // else nothing of the body is read
    } const cases[] = {
        { "a body of the limit comes whole", { http_reply("200 OK", "", whole) }, whole, true },
        { "one byte more is cut off", { without_length(whole + "x") }, "", true },
        { "a body that never ends is cut off", { without_length(""), 0, Text(65536, 'e') }, "", true },
        // Nothing follows the headers: a worker that waited for the body
        // would run into the time-out.
        { "an announced length over the limit is refused before the body",
            { "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(limit + 1) + "\r\n\r\n", 0, "", 8000 }, "",
            false },
    };
    Text warm_up = m_server.url("/warm-up");
    web_request(warm_up);
    // A request that reads up to the limit ends within a second of the time
    // that the whole body of the limit takes, on this machine and now.
    std::int64_t time_to_the_limit = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const heap_before = heap_in_use();
        {
            RawHttpServer server([&](Text const&) { return c.reply; });
            std::int64_t const start = runtime::monotonic_milliseconds();
            Text url = server.url("/big");
            ByteSet const result = web_request(url, {}, {}, {}, {}, {}, /*timeout_s=*/5);
            std::int64_t const elapsed = elapsed_since(start);
            if (c.expected == whole)
                time_to_the_limit = elapsed;
            EXPECT_LT(elapsed, (c.reads_to_the_limit ? time_to_the_limit : 0) + 1000);
            EXPECT_TRUE(text_of(result) == c.expected) << "a result of " << result.size() << " bytes";
            // The exchange stopped at the limit.
            EXPECT_LT(server.bytes_sent(), 2 * limit);
        }
        // Everything that the request held is released.
        EXPECT_LT(heap_in_use(), heap_before + (1 << 20));
    }
}

TEST(WebRequestThreads, KillThreadOnlyGivesUpWorkers)
{
    kernel32::HANDLE thread = start_thread([](std::intptr_t) -> std::uint32_t { return 0; }, std::nullopt, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(kill_thread(thread)); // not a worker: nothing is struck
    EXPECT_EQ(kernel32::WaitForSingleObject(thread, 5000), kernel32::WAIT_OBJECT_0);
    kernel32::CloseHandle(thread);
}

}

namespace {

// Run in a child process whose address space has no room for another
// thread's stack, against a server that accepts connections and never
// answers: exits with 0 when the request ended at once, empty.
[[noreturn]] void request_without_room_for_a_thread()
{
    int port = 0;
    test_support::open_loopback_listener(port);

    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    rlim_t room = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (4 << 20);
    rlimit limit { room, room };
    setrlimit(RLIMIT_AS, &limit);
    kernel32::HANDLE probe = start_thread([](std::intptr_t) -> std::uint32_t { return 0; }, std::nullopt, nullptr);
    if (probe)
        std::exit(2); // the limit did not keep threads from starting

    Text url = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::int64_t start = runtime::monotonic_milliseconds();
    ByteSet result = web_request(url, {}, {}, {}, {}, {}, /*timeout_s=*/5);
    std::int64_t elapsed = runtime::monotonic_milliseconds() - start;
    std::exit(result.empty() && elapsed < 1000 ? 0 : 1);
}

TEST(WebRequestThreadsDeathTest, WorkerThatCannotStartGivesAnEmptyResultAtOnce)
{
    EXPECT_EXIT(request_without_room_for_a_thread(), ::testing::ExitedWithCode(0), "");
}

}
