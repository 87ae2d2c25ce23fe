// The playlist parser's use of the regular-expression object on a reply
// (regex_create with its pattern, then every sub-match read with
// regex_submatch_text), next to a bare PCRE2 loop over the same text in
// UTF-16, and next to that loop with the conversions the object makes
// around it. Replies of 3 song objects (a short list, in microseconds), and
// of 5000 and 20000 (1 MB and 4 MB, in milliseconds); a song object takes
// 200 bytes.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/codepage/gbk_text.h"
#include "platform/com/pcre2_handles.h"
#include "regex/regex_object.h"

namespace {

constexpr char k_pattern[] = "{([^{}]*)}";
constexpr std::size_t k_object_bytes = 200;

// A reply of `objects` song objects as the parser hands it over, quotes and
// backslashes stripped: ASCII with a few Chinese titles, each object padded
// to its 200 bytes.
runtime::Text make_reply(int objects)
{
    std::size_t const size = std::size_t(objects) * k_object_bytes;
    runtime::Text reply = "{r:0,song:[";
    for (int i = 0; i < objects; ++i) {
        std::string n = std::to_string(100000 + i);
        reply += "{picture:http://img.test/lpic/s" + n + ".jpg,albumtitle:七里香,company:杰威尔,";
        reply += "public_time:2004,sid:" + n + ",like:0,artist:周杰伦,";
        reply += "url:http://mr.test/view/song/small/p" + n + ".mp3,title:晴天 第" + n + "首}";
        std::size_t target = size * (i + 1) / objects;
        if (reply.size() < target)
            reply += ',' + std::string(target - reply.size() - 1, ' ');
    }
    reply += "]}";
    return reply;
}

void regex_object_reads_every_object(benchmark::State& state)
{
    runtime::Text reply = make_reply(int(state.range(0)));
    int submatches = 0;
    for (auto _ : state) {
        regex::RegexObject object;
        object.regex_create(k_pattern, reply, true);
        int n = object.regex_match_count();
        for (int i = 1; i <= n; ++i)
            benchmark::DoNotOptimize(object.regex_submatch_text(i, 1));
        submatches = n;
    }
    state.counters["objects"] = submatches;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

// The pattern compiled and JIT-compiled for the loops below.
struct BarePattern {
    com::Pcre2Code code;
    com::Pcre2MatchData data;

    BarePattern()
    {
        std::u16string pattern = u"{([^{}]*)}";
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = com::Pcre2Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error,
            &offset, nullptr));
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
        data = com::Pcre2MatchData(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    }
};

void bare_pcre2_loop(benchmark::State& state)
{
    std::u16string text = codepage::gbk_to_utf16(make_reply(int(state.range(0))));
    BarePattern bare;
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    int submatches = 0;
    for (auto _ : state) {
        submatches = 0;
        PCRE2_SIZE start = 0;
        while (pcre2_match(bare.code.get(), subject, text.size(), start, 0, bare.data.get(), nullptr) > 0) {
            PCRE2_SIZE const* vector = pcre2_get_ovector_pointer(bare.data.get());
            benchmark::DoNotOptimize(vector[2] + vector[3]);
            ++submatches;
            start = vector[1];
        }
    }
    state.counters["objects"] = submatches;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// What the object cannot leave out, whatever its calls cost: its own copy of
// the reply, the reply in UTF-16, the bare loop's matching, and every
// sub-match converted back to GBK. Next to the bare loop it shows how much
// of the object's time is conversion rather than calls.
void conversions_around_bare_loop(benchmark::State& state)
{
    runtime::Text reply = make_reply(int(state.range(0)));
    BarePattern bare;
    std::vector<PCRE2_SIZE> spans;
    for (auto _ : state) {
        runtime::Text copy = reply;
        std::u16string text = codepage::gbk_to_utf16(copy);
        auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        spans.clear();
        PCRE2_SIZE start = 0;
        while (pcre2_match(bare.code.get(), subject, text.size(), start, 0, bare.data.get(), nullptr) > 0) {
            PCRE2_SIZE const* vector = pcre2_get_ovector_pointer(bare.data.get());
            spans.insert(spans.end(), { vector[2], vector[3] });
            start = vector[1];
        }
        for (std::size_t i = 0; i < spans.size(); i += 2)
            benchmark::DoNotOptimize(codepage::utf16_to_gbk(std::u16string_view(text).substr(spans[i], spans[i + 1] - spans[i])));
    }
    state.counters["objects"] = double(spans.size() / 2);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

}

BENCHMARK(regex_object_reads_every_object)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(regex_object_reads_every_object)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_pcre2_loop)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_pcre2_loop)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(conversions_around_bare_loop)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(conversions_around_bare_loop)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
