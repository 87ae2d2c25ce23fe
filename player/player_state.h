#pragma once

// The player's process-wide state: five globals that live for the whole run.
//
// They are read and written on the window's thread; nothing else touches them
// (work from other threads is handed to the window's thread first). They
// carry no lock.

#include <cstdint>

#include "player/song_record.h"

namespace player {

// The audio library's handles: 32 bits, 0 for none.
using StreamHandle = std::uint32_t;
using SyncHandle = std::uint32_t;

// The sid of the song being played; empty after a skip or trash report until
// the next song starts.
extern runtime::Text current_sid;

// The 1-based position in song_list of the song being played; 0 while no
// song of the current list has been started.
extern std::int32_t song_index;

// The songs of the last playlist reply. An empty list (never an absent one)
// from init_globals on.
extern SongList song_list;

// The stream of the song being played; 0 before the first one, or whatever
// stream creation returned (0 included).
extern StreamHandle stream_channel;

// The end-of-stream sync registered on stream_channel; 0 for none.
extern SyncHandle end_sync;

// Gives song_list its empty list.
void init_globals();

// The program's clean-up routine: releases current_sid, every record of
// song_list with its nine texts, and the list. The two handles are the audio
// library's and are left as they are.
void free_globals();

}
