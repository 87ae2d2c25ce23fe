#include "player/playback.h"

#include "platform/bass/bass.h"
#include "platform/runtime_window/message_box.h"
#include "platform/runtime_window/unit_access.h"
#include "player/player_state.h"
#include "player/playlist.h"
#include "player/window_design.h"
#include "web/web_request.h"

namespace player {

using namespace runtime;
using namespace bass;

namespace {

void write_main_window(std::uint32_t unit, int property, UnitValue const& value)
{
    write_unit_property(k_main_window, unit, property, -1, value);
}

}

void play_song(int song_number)
{
    // No such song: the one that plays goes on.
    if (song_list.count() < song_number) {
        show_message_box("列表没有这么多歌曲", MB_OK, Text("提示："));
        return;
    }
    // No other operation can change song_list while this one waits for the
    // cover, so the reference holds.
    SongRecord& song = song_list.item(song_number);

    // The old song falls silent before the cover is fetched.
    StreamHandle const stopped_stream = stream_channel;
    if (stream_channel != 0) {
        BASS_ChannelRemoveSync(stream_channel, end_sync);
        BASS_ChannelStop(stream_channel);
    }

    // The cover; a URL without scheme is completed in the song's record.
    // Its bytes are handed on, not copied: the unit keeps its own.
    ByteSet cover = web::web_request(song.picture);
    write_main_window(k_cover_unit, k_picture_bytes, std::move(cover));

    // The song's texts.
    write_main_window(k_song_info_unit, k_label_text, song.title + "\r\n" + song.albumtitle + "\r\n" + song.artist);
    write_main_window(k_window_unit, k_window_title, song.title + "--" + song.artist);

    // The new stream. The previous one, stopped above, is released first:
    // a long run keeps no stopped streams.
    if (stopped_stream != 0)
        BASS_StreamFree(stopped_stream);
    stream_channel = BASS_StreamCreateURL(song.url.c_str(), /*offset=*/0, /*flags=*/0, nullptr, nullptr);

    // Its end brings the next song.
    end_sync = BASS_ChannelSetSync(stream_channel, BASS_SYNC_END, /*param=*/0, song_end_sync_proc, nullptr);

    // Playing; and the heart as the service sees the song: "0" shows the
    // outline heart, whose click likes the song.
    write_main_window(k_play_pause_unit, k_toggle_state, k_playing);
    if (song.like == "0")
        write_main_window(k_heart_unit, k_toggle_state, k_heart_not_liked);
    else if (!song.like.empty())
        write_main_window(k_heart_unit, k_toggle_state, k_heart_liked);

    // Play from the start.
    BASS_ChannelPlay(stream_channel, /*restart=*/1);

    // The song that plays, as the next report names it.
    current_sid = song.sid;
}

}
