/*
 * Makes and caches, per song length, the MP3 and cover of every catalogue song, all behind one
 * mutex. A call holding the lock starts one asynchronous encoding per song. It paints the covers
 * on the calling thread in the meantime (once per process), waits for every encoding, then gathers
 * a shared DemoMedia keyed by sid. Failures come back as text and are not cached, so a later call
 * tries again.
 */
#include "tools/radio_service/demo_media.h"

#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/radio_service/cover_painter.h"
#include "tools/radio_service/demo_catalogue.h"
#include "tools/radio_service/mp3_encoder.h"
#include "tools/radio_service/tune_synthesiser.h"

namespace radio {

namespace {

std::mutex g_cache_mutex;
std::map<std::string, std::string> g_covers;                       // by sid
// Keyed by the exact double given, so 30 and 30.0001 are built separately.
std::map<double, std::shared_ptr<DemoMedia const>> g_media_by_length; // by song_seconds

// Paints the covers once per process. Called with g_cache_mutex held.
std::optional<std::string> paint_covers_once(std::vector<DemoSong> const& catalogue)
{
    // Covers already painted: report success without drawing.
    if (!g_covers.empty())
        return std::nullopt;
    GuiApplicationScope application;
    if (!application.can_paint_text())
        return "the process runs a non-GUI Qt application, so covers cannot be drawn";
    // Built apart, so a failure part-way leaves g_covers empty and a later call paints again.
    std::map<std::string, std::string> covers;
    for (DemoSong const& song : catalogue) {
        std::optional<std::string> cover = paint_cover(song);
        if (!cover)
            return "Qt cannot write JPEG pictures (its JPEG image plugin is missing)";
        covers[song.sid] = std::move(*cover);
    }
    g_covers = std::move(covers);
    return std::nullopt;
}

} // namespace

DemoMediaResult demo_media(double song_seconds)
{
    std::lock_guard lock(g_cache_mutex);
    // The lock stays held through the whole build, so concurrent callers, even for other lengths,
    // wait for it.
    if (auto found = g_media_by_length.find(song_seconds); found != g_media_by_length.end())
        return { found->second, {} };

    std::vector<DemoSong> const catalogue = demo_catalogue();
    std::vector<std::future<std::optional<std::string>>> encodings;
    for (DemoSong const& song : catalogue)
        encodings.push_back(std::async(std::launch::async, [tune = song.tune_number, song_seconds] {
            return encode_mp3(synthesise_tune(tune, song_seconds), k_tune_sample_rate, k_tune_channels);
        }));
    // Painting overlaps the encodings started above.
    std::optional<std::string> const cover_failure = paint_covers_once(catalogue);

    std::vector<std::optional<std::string>> mp3s;
    // Every encoding is collected before any return, so no worker thread is still running when the
    // result is reported.
    for (auto& encoding : encodings)
        mp3s.push_back(encoding.get());
    if (cover_failure)
        return { nullptr, *cover_failure };
    auto media = std::make_shared<DemoMedia>();
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        if (!mp3s[index])
            return { nullptr, "GStreamer cannot encode MP3 (lamemp3enc from gstreamer1.0-plugins-good is missing)" };
        // at cannot fail here: covers were painted for every catalogue sid when cover_failure is
        // empty.
        media->by_sid[catalogue[index].sid] = { std::move(*mp3s[index]), g_covers.at(catalogue[index].sid) };
    }
    g_media_by_length[song_seconds] = media;
    return { media, {} };
}

} // namespace radio
