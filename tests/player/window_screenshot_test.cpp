// The loaded window with a song's texts, rendered to main_window.png in the
// build folder, and probed where the design puts the skin, the cover and the
// texts.

#include <QImage>
#include <QPixmap>

#include "tests/player/main_window_fixture.h"

using namespace player;

namespace {

// Whether some pixel of the area is near white: text drawn in white.
bool has_white_text(QImage const& image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                return true;
        }
    }
    return false;
}

bool is_dark(QColor c)
{
    return c.red() < 0x40 && c.green() < 0x40 && c.blue() < 0x40;
}

// The mint accent of the skins.
bool is_mint(QColor c)
{
    return c.green() > 150 && c.green() > c.red() + 60 && c.blue() > 100;
}

TEST_F(MainWindowTest, RendersTheSkinTheCoverAndTheSongTexts)
{
    write(k_song_info_unit, k_label_text, "晚风里的歌\r\n城市与海\r\n林一川");
    write(k_window_unit, k_window_title, "晚风里的歌--林一川");
    write(k_elapsed_time_unit, k_label_text, "0:1:23");
    write(k_total_time_unit, k_label_text, "0:3:25");
    write(k_progress_unit, k_progress_maximum, 205);
    write(k_progress_unit, k_progress_position, 83);

    QImage shot = unit_widget(k_window_unit)->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(389, 250));
    EXPECT_TRUE(shot.save(SCREENSHOT_PATH));

    // The window skin: a dark surface at free points.
    for (QPoint free : { QPoint(185, 20), QPoint(300, 120), QPoint(5, 240), QPoint(380, 240) })
        EXPECT_TRUE(is_dark(shot.pixelColor(free))) << free.x() << "," << free.y();
    // The placeholder cover: its record's mint label, just beside the spindle hole.
    EXPECT_TRUE(is_mint(shot.pixelColor(14 + 81 + 10, 37 + 74)));
    EXPECT_TRUE(is_dark(shot.pixelColor(14 + 81 - 50, 37 + 74)));
    // The texts, each in its label's place.
    EXPECT_TRUE(has_white_text(shot, QRect(8, 8, 152, 16)));     // title
    EXPECT_TRUE(has_white_text(shot, QRect(192, 48, 184, 88)));  // song information
    EXPECT_TRUE(has_white_text(shot, QRect(16, 218, 60, 16)));   // elapsed, on the left
    EXPECT_TRUE(has_white_text(shot, QRect(316, 218, 60, 16)));  // total, on the right
    EXPECT_FALSE(has_white_text(shot, QRect(112, 218, 160, 16))); // nothing between them
    EXPECT_TRUE(has_white_text(shot, QRect(313, 4, 39, 24)));    // 关于
    // Play/pause in its playing state, filled with the accent.
    EXPECT_TRUE(is_mint(shot.pixelColor(192 + 8, 144 + 24)));
    // The progress bar filled to 83 of 205 (about 146 of 360 pixels).
    EXPECT_TRUE(is_mint(shot.pixelColor(16 + 100, 208 + 4)));
    EXPECT_FALSE(is_mint(shot.pixelColor(16 + 250, 208 + 4)));
}

}
