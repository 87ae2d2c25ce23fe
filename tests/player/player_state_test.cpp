/*
 * Checks the player's shared state. init_globals gives an empty song_list. free_globals empties
 * current_sid and song_list but leaves stream_channel and end_sync as they were. run_start_routine
 * returns 0 and changes neither song_index nor the stream.
 */
#include "player/player_state.h"

#include <gtest/gtest.h>

#include "player/player_window.h"

using namespace player;

namespace {

TEST(PlayerState, InitGivesAnEmptyListAndFreeReleasesTheTextsButNotTheHandles)
{
    init_globals();
    EXPECT_TRUE(song_list.is_empty());
    EXPECT_EQ(song_list.count(), 0);

    current_sid = "1395742";
    song_index = 2;
    song_list.append({ "http://127.0.0.1/1.mp3", "http://127.0.0.1/1.jpg", "晚风里的歌", "2012", "林一川", "城市与海",
        "砾川", "1395742", "0" });
    song_list.append({});
    stream_channel = 0x80000001;
    end_sync = 7;

    free_globals();
    EXPECT_EQ(current_sid, "");
    EXPECT_EQ(song_list.count(), 0);
    EXPECT_EQ(stream_channel, 0x80000001u);
    EXPECT_EQ(end_sync, 7u);
    // The start routine has no effect on any of them.
    EXPECT_EQ(run_start_routine(), 0);
    EXPECT_EQ(song_index, 2);
    EXPECT_EQ(stream_channel, 0x80000001u);
}

}
