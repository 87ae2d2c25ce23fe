// The real player from its start to its first song, without its service,
// dragged by its display, and closed.

#include <QColor>

#include <cstdlib>

#include "tests/e2e/player_fixture.h"
#include "tools/radio_service/demo_media.h"

namespace e2e {

namespace {

// The cover as the picture box shows it: scaled to fill the box, the middle
// cut out.
QImage as_shown_in_cover_box(std::string const& jpeg)
{
    QImage picture;
    picture.loadFromData(reinterpret_cast<uchar const*>(jpeg.data()), static_cast<int>(jpeg.size()), "JPEG");
    QImage const filled = picture.scaled(k_cover_area.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPoint const corner((filled.width() - k_cover_area.width()) / 2, (filled.height() - k_cover_area.height()) / 2);
    return filled.copy(QRect(corner, k_cover_area.size())).convertToFormat(QImage::Format_RGB32);
}

// The mean difference of the colour channels of two pictures of one size,
// inside `inner` (away from the box's frame).
double mean_difference(QImage const& a, QImage const& b, QRect const& inner)
{
    double sum = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            QColor const p = a.pixelColor(x, y);
            QColor const q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    }
    return sum / (3.0 * inner.width() * inner.height());
}

// Whether some pixel of the picture is near white: the labels' text colour.
bool has_white_text(QImage const& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor const c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                return true;
        }
    }
    return false;
}

TEST_F(PlayerTest, StartUpAsksForAListAndPlaysItsFirstSongWithCoverAndTexts)
{
    start_service();
    start_player();
    ASSERT_TRUE(wait_for_request(stream_request("1001"), 0, 15s));
    ASSERT_FALSE(wait_for_main_window().empty());

    // The list, then the first song's cover, then its stream.
    std::vector<Request> player_requests;
    for (auto const& request : requests()) {
        if (!is_start_page_request(request))
            player_requests.push_back(request);
    }
    ASSERT_GE(player_requests.size(), 3u);
    Request const& list = player_requests[0];
    EXPECT_TRUE(playlist_request("n")(list)) << list.target;
    EXPECT_EQ(list.value("sid"), "");
    EXPECT_EQ(list.value("pt"), "0.0");
    EXPECT_EQ(list.value("pb"), std::nullopt);
    EXPECT_TRUE(cover_request("1001")(player_requests[1])) << player_requests[1].target;
    EXPECT_TRUE(stream_request("1001")(player_requests[2])) << player_requests[2].target;

    // The window: centred, with the song in its title.
    EXPECT_TRUE(wait_for_window_title(window_title_of(catalogue_song("1001"))))
        << m_desktop->window_name(m_window);
    WindowGeometry const place = window_place();
    EXPECT_NEAR(place.x, (k_screen_width - k_window_width) / 2, 1);
    EXPECT_NEAR(place.y, (k_screen_height - k_window_height) / 2, 1);

    // On the screen: the song's own cover, and its texts. The total time
    // shows once the display's timer has read the stream's length.
    ASSERT_TRUE(wait_until([&] { return has_white_text(window_shot(k_total_time_area)); }, 3s));
    QImage const shot = window_shot().convertToFormat(QImage::Format_RGB32);
    QImage const cover = shot.copy(k_cover_area);
    auto const& media = radio::demo_media(m_song_seconds).media->by_sid;
    QRect const inner = QRect(QPoint(0, 0), k_cover_area.size()).adjusted(12, 12, -12, -12);
    double const own = mean_difference(cover, as_shown_in_cover_box(media.at("1001").cover), inner);
    double const other = mean_difference(cover, as_shown_in_cover_box(media.at("1002").cover), inner);
    // Scaling and decoding differ a little; another song's cover differs a lot.
    EXPECT_LT(own, 10) << "another cover: " << other;
    EXPECT_GT(other, 2 * own + 5);
    EXPECT_TRUE(has_white_text(shot.copy(k_song_info_area)));
    EXPECT_TRUE(has_white_text(shot.copy(k_total_time_area)));

    // The start page: once, whenever its thread got to it.
    ASSERT_TRUE(wait_for_request(is_start_page_request, 0, 5s));
    auto const log = requests();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), is_start_page_request), 1);
}

TEST_F(PlayerTest, WithoutTheServiceStartUpShowsItsThreeMessagesAndThenTheWindow)
{
    // Nothing listens on the player's port.
    start_player();
    struct Expected {
        char const* title;
        char const* text;
    };
    Expected const expected[] = {
        { "信息：", "匹配文本数量为0" }, // the reply to "n"
        { "信息：", "匹配文本数量为0" }, // the reply to "p"
        { "提示：", "列表没有这么多歌曲" },
    };
    for (auto const& box : expected) {
        auto const shown = answer_message_box(*m_desktop, ".+", m_player->pid(), 15s);
        ASSERT_TRUE(shown) << "no box " << box.text;
        EXPECT_EQ(shown->title, box.title);
        EXPECT_EQ(shown->text, box.text);
    }
    EXPECT_FALSE(wait_for_main_window().empty());
    EXPECT_TRUE(m_player->is_running());
}

TEST_F(PlayerTest, APressOnTheDisplayDragsTheWindowAndOneOnAButtonDoesNot)
{
    start_and_wait_for_song("1001");
    struct Case {
        char const* pressed;
        WindowPoint point;
        bool drags;
    };
    Case const cases[] = {
        { "cover", k_cover_middle, true },
        { "song information", k_song_info_middle, true },
        { "play/pause", k_play_pause_button, false },
    };
    for (auto const& row : cases) {
        WindowGeometry const before = window_place();
        drag(row.point, 60, 40);
        WindowGeometry const after = window_place();
        int const dx = row.drags ? 60 : 0;
        int const dy = row.drags ? 40 : 0;
        EXPECT_EQ(after.x - before.x, dx) << row.pressed;
        EXPECT_EQ(after.y - before.y, dy) << row.pressed;
    }
}

TEST_F(PlayerTest, CloseEndsTheProgramWithExitCodeZeroEvenDuringARequest)
{
    for (bool const request_pending : { false, true }) {
        SCOPED_TRACE(request_pending ? "during a request" : "idle");
        stop_player_and_service();
        start_and_wait_for_song("1001");
        if (request_pending) {
            std::size_t const mark = request_count();
            queue_delay(30s);
            click(k_next_button);
            ASSERT_TRUE(wait_for_request(playlist_request("s"), mark));
        }
        click(k_close_button);
        EXPECT_EQ(m_player->wait_for_exit(5s), 0);
    }
}

}

}
