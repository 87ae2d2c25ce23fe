// web_request against a plain libcurl transfer of the same URL, and the
// lateness of a 10 ms Qt timer while a request is pending. Run by hand:
//   build/bench/web/web_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The process keeps its memory as the program does (runtime/process_memory.h).

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/handles/owned.h"
#include "tests/support/program_arguments.h"
#include "tests/support/running_server.h"
#include "platform/runtime/process_memory.h"
#include "web/web_request.h"

namespace {

// As the program's runtime does at its start.
bool const g_memory_kept = (runtime::keep_large_blocks_for_reuse(), true);

// The two body sizes, 100 KiB and 5 MiB, serve as each benchmark's argument, as the length of the
// served body and as the number in its route.
constexpr int k_small = 100 * 1024;
constexpr int k_large = 5 * 1024 * 1024;

// One server for the whole run: /body/<bytes> answers at once, /slow after 2 s.
class BenchServer {
public:
    BenchServer()
    {
        for (int size : { k_small, k_large }) {
            // The lambda below captures this reference, which stays valid because std::map nodes
            // do not move when the second size is inserted. Members are destroyed in reverse
            // order, so the bodies outlive the server and its handlers.
            std::string& body = m_bodies[size];
            body.resize(size);
            for (int i = 0; i < size; ++i)
                body[i] = static_cast<char>(i * 7919 % 251);
            m_server.Get("/body/" + std::to_string(size), [&body](httplib::Request const&, httplib::Response& response) {
                response.set_content(body, "application/octet-stream");
            });
        }
        m_server.Get("/slow", [](httplib::Request const&, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            response.set_content("late", "text/plain");
        });
        // Built after every route is registered. As the last member it is destroyed first, before
        // the server it wraps.
        m_running = std::make_unique<test_support::RunningServer<httplib::Server>>(m_server);
    }
    std::string url(std::string const& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_running->port()) + path;
    }

private:
    std::map<int, std::string> m_bodies;
    httplib::Server m_server;
    std::unique_ptr<test_support::RunningServer<httplib::Server>> m_running;
};

// Built on first use and shared by every benchmark, so the server starts once per process.
BenchServer& server()
{
    static BenchServer instance;
    return instance;
}

// Appends all size*count bytes. Returning that same count tells libcurl everything was taken; any
// other value would end the transfer with an error.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out)
{
    static_cast<std::vector<char>*>(out)->insert(static_cast<std::vector<char>*>(out)->end(), data, data + size * count);
    return size * count;
}

void plain_libcurl(benchmark::State& state)
{
    std::string url = server().url("/body/" + std::to_string(state.range(0)));
    // A fresh easy handle in each iteration, so each transfer sets up its own connection.
    for (auto _ : state) {
        std::vector<char> body;
        handles::Owned<CURL, curl_easy_cleanup> const owned_easy(curl_easy_init());
        CURL* const easy = owned_easy.get();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(easy);
        // A failed or cut transfer gives a body shorter than state.range(0) and marks the run as
        // failed.
        if (body.size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("short body");
    }
    // Throughput is iterations times body size, for example 10 iterations of 5 MiB give 50 MiB.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void web_request_body(benchmark::State& state)
{
    // Qt needs argc and argv to outlive the application; arguments is declared first, so it is
    // destroyed after it.
    test_support::ProgramArguments arguments({ "web_bench" });
    QCoreApplication application(arguments.count(), arguments.values());
    std::string const url = server().url("/body/" + std::to_string(state.range(0)));
    for (auto _ : state) {
        runtime::Text target = url;
        runtime::ByteSet body = web::web_request(target);
        if (body.size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Lateness of each tick of a 10 ms timer behind the previous tick + 10 ms,
// while web_request waits 2 s for its reply.
void timer_lateness_during_request(benchmark::State& state)
{
    test_support::ProgramArguments arguments({ "web_bench" });
    QCoreApplication application(arguments.count(), arguments.values());
    // Samples from all iterations are pooled before the percentiles are taken.
    std::vector<double> lateness_ms;
    for (auto _ : state) {
        QElapsedTimer clock;
        // -1 marks the first tick, which has no earlier tick to measure from and so adds no
        // sample.
        qint64 previous = -1;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            qint64 now = clock.nsecsElapsed();
            if (previous >= 0)
                lateness_ms.push_back(std::max(0.0, (now - previous) / 1e6 - 10.0));
            previous = now;
        });
        clock.start();
        timer.start();
        runtime::Text url = server().url("/slow");
        // This blocks for about 2 s. The timer's ticks are recorded only as far as the event loop
        // dispatches them during the call.
        web::web_request(url);
        timer.stop();
    }
    std::sort(lateness_ms.begin(), lateness_ms.end());
    // Index p*(n-1) truncated: with 200 samples, p = 0.99 picks index 197 and p = 1.0 picks the
    // largest.
    auto percentile = [&](double p) {
        return lateness_ms.empty() ? 0.0 : lateness_ms[static_cast<std::size_t>(p * (lateness_ms.size() - 1))];
    };
    state.counters["ticks"] = static_cast<double>(lateness_ms.size());
    state.counters["late_p50_ms"] = percentile(0.50);
    state.counters["late_p99_ms"] = percentile(0.99);
    state.counters["late_max_ms"] = percentile(1.0);
}

}

BENCHMARK(plain_libcurl)->Arg(k_small)->Arg(k_large)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(web_request_body)->Arg(k_small)->Arg(k_large)->Unit(benchmark::kMillisecond)->UseRealTime();
// Three iterations only, since each waits about 2 s for /slow.
BENCHMARK(timer_lateness_during_request)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
