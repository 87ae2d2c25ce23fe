#include "player/player_state.h"

namespace player {

runtime::Text current_sid;
std::int32_t song_index = 0;
SongList song_list;
StreamHandle stream_channel = 0;
SyncHandle end_sync = 0;

void init_globals()
{
    song_list = SongList();
}

void free_globals()
{
    runtime::Text().swap(current_sid);
    // Each record goes with its nine texts, then the list's own storage.
    song_list = SongList();
}

}
