// parse_playlist on a large reply: 5000 songs written as the radio service
// writes them (JSON with quoted members, escaped slashes in the URLs, the
// two members that the player ignores), in GBK as the parser gets it, about
// 1 MB. Reports the time of one parse and, from a separate call into an
// empty song list, the heap's high-water mark above the level before the
// call (target: at most ten times the reply's size) and what the new list
// keeps afterwards.
//
// Run: build/bench/player/playlist_parse_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/support/heap_meter.h"
#include "platform/runtime_window/message_box.h"
#include "player/player_state.h"
#include "player/playlist.h"

namespace {

using runtime::Text;

constexpr int k_songs = 5000;
constexpr double k_peak_target = 10; // times the reply's size

// A song's texts, taken in turn from short pools so that the reply holds
// Chinese and Latin names of the lengths the service sends.
char const* const k_titles[] = { "晴天", "七里香", "夜曲", "Yesterday", "稻香", "青花瓷", "Blue in Green", "告白气球" };
char const* const k_artists[] = { "周杰伦", "王菲", "The Beatles", "陈奕迅", "Miles Davis", "孙燕姿" };
char const* const k_albums[] = { "叶惠美", "寓言", "Help!", "U87", "Kind of Blue", "我要的幸福", "十一月的萧邦" };
char const* const k_companies[] = { "杰威尔", "EMI", "新艺宝", "Columbia", "华纳" };

template <typename Pool>
char const* pick(Pool const& pool, int index)
{
    return pool[index % (sizeof pool / sizeof pool[0])];
}

Text quoted(Text const& text) { return "\"" + text + "\""; }

// The service's escaped URL of one of its files: "http:\/\/host\/folder\/name".
Text service_url(char const* folder, Text const& name)
{
    return quoted("http:\\/\\/127.0.0.1:8765\\/" + Text(folder) + "\\/" + name);
}

Text make_reply()
{
    Text reply = "{\"r\":0,\"song\":[";
    for (int i = 0; i < k_songs; ++i) {
        Text const sid = std::to_string(1000001 + i);
        if (i > 0)
            reply += ",";
        reply += "{\"picture\":" + service_url("cover", sid + ".jpg")
            + ",\"albumtitle\":" + quoted(pick(k_albums, i))
            + ",\"company\":" + quoted(pick(k_companies, i))
            + ",\"title\":" + quoted(pick(k_titles, i))
            + ",\"artist\":" + quoted(pick(k_artists, i))
            + ",\"url\":" + service_url("song", sid + ".mp3")
            + ",\"public_time\":" + quoted(std::to_string(1990 + i % 30))
            + ",\"sid\":" + quoted(sid)
            + ",\"length\":" + std::to_string(180 + i % 120)
            + ",\"kbps\":\"128\""
            + ",\"like\":" + (i % 3 == 0 ? "1" : "0") + "}";
    }
    return reply + "]}";
}

Text const& reply()
{
    static Text const text = make_reply();
    return text;
}

// A parse that did not give the reply's songs, or that showed a box.
bool parse_went_wrong(int boxes)
{
    if (boxes != 0 || player::song_list.count() != k_songs)
        return true;
    player::SongRecord const& last = player::song_list.item(k_songs);
    return last.sid != std::to_string(1000000 + k_songs)
        || last.url != "http://127.0.0.1:8765/song/" + last.sid + ".mp3";
}

void parse_playlist_of_5000_songs(benchmark::State& state)
{
    int boxes = 0;
    runtime::set_message_box_responder([&boxes](runtime::MessageBoxRequest const&) {
        ++boxes;
        return runtime::IDOK;
    });

    // The first parse of the process builds the code page's tables; they
    // stay, and belong to no parse.
    Text warm_up = "{\"sid\":\"1\"}";
    player::parse_playlist(warm_up);

    // The heap, for one call into an empty list, the caller's copy of the
    // reply already made.
    player::song_list = player::SongList();
    Text measured = reply();
    std::size_t const before = bench::heap_in_use();
    bench::reset_heap_peak();
    player::parse_playlist(measured);
    std::size_t const peak = bench::heap_peak() - before;
    std::size_t const kept = bench::heap_in_use() - before;
    if (parse_went_wrong(boxes)) {
        state.SkipWithError("the reply did not give its 5000 songs");
        return;
    }

    // The time, the previous list in place as in the player.
    for (auto _ : state) {
        state.PauseTiming();
        Text text = reply();
        state.ResumeTiming();
        player::parse_playlist(text);
    }
    if (parse_went_wrong(boxes))
        state.SkipWithError("the reply did not give its 5000 songs");

    double const reply_bytes = static_cast<double>(reply().size());
    state.counters["reply_bytes"] = reply_bytes;
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["peak_x_reply"] = peak / reply_bytes;
    state.counters["kept_bytes"] = static_cast<double>(kept);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply().size()));
    if (peak > k_peak_target * reply_bytes)
        std::fprintf(stderr, "target missed: peak heap %.1f times the reply (at most %.0f)\n", peak / reply_bytes,
            k_peak_target);
    runtime::set_message_box_responder(nullptr);
}

BENCHMARK(parse_playlist_of_5000_songs)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
