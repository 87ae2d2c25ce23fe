#pragma once

// Playing one song of song_list.

namespace player {

// Starts song `song_number` (from 1) of song_list: stops the stream that
// plays, shows the song's cover, texts and window title, opens its stream,
// registers the end-of-stream procedure, sets play/pause to playing, sets the
// heart from the song's liked flag ("0": the outline heart, which likes it;
// any other non-empty flag: the filled heart; empty: as it was), plays from
// the beginning and records the song's sid in current_sid. The stopped
// stream of the previous song is freed when the new one is opened. When the
// list holds fewer songs it shows "列表没有这么多歌曲" (title "提示：") and
// changes nothing. Window's thread, inside a player operation; it waits for
// the cover while the thread's events are dispatched.
void play_song(int song_number);

}
