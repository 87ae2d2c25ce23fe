// The real player moving on by itself when a song has played to its end.

#include "tests/e2e/player_fixture.h"

namespace e2e {

namespace {

TEST_F(PlayerTest, AnEndedSongIsFollowedByTheNextAndTheLastOfAListBringsAFurtherList)
{
    // Lists of two songs of two seconds: 1001 and 1002, then 1003 and 1004.
    start_service(2, 2);
    start_and_wait_for_song("1001");
    std::size_t const first_song = request_count();

    ASSERT_TRUE(wait_for_request(stream_request("1002"), first_song));
    EXPECT_TRUE(playlist_requests_since(first_song).empty()) << "a request within the list";
    EXPECT_TRUE(wait_for_window_title(window_title_of(catalogue_song("1002"))));

    auto const further = wait_for_request(playlist_request("p"), first_song);
    ASSERT_TRUE(further);
    EXPECT_EQ(further->value("sid"), "1002");
    EXPECT_EQ(further->value("pt"), "0.0");
    EXPECT_TRUE(wait_for_request(stream_request("1003"), first_song));
    EXPECT_TRUE(wait_for_window_title(window_title_of(catalogue_song("1003"))));
}

}

}
