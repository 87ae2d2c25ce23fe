// The main window as its design loads it, before any song.

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "platform/ui_kit/mouse_pass_through.h"
#include "platform/ui_kit/picture_box_unit.h"
#include "platform/ui_kit/skin.h"
#include "player/player_state.h"
#include "player/player_window.h"
#include "tests/player/main_window_fixture.h"

using namespace player;

namespace {

// Each unit's left, top, width and height properties must form the design's rectangle, and a unit
// that has a widget must have that widget's geometry too; units without widgets are checked only
// through their properties.
TEST_F(MainWindowTest, UnitsStandWhereTheDesignPutsThem)
{
    struct Case {
        std::uint32_t unit;
        QRect place;
    } const cases[] = {
        { k_title_label_unit, { 8, 8, 152, 16 } },
        { k_cover_unit, { 14, 37, 162, 163 } },
        { k_about_label_unit, { 313, 4, 39, 24 } },
        { k_trash_unit, { 336, 157, 23, 23 } },
        { k_close_unit, { 360, 0, 32, 32 } },
        { k_total_time_unit, { 280, 218, 96, 16 } },
        { k_elapsed_time_unit, { 16, 218, 96, 16 } },
        { k_progress_unit, { 16, 208, 360, 8 } },
        { k_play_pause_unit, { 192, 144, 49, 49 } },
        { k_next_unit, { 248, 144, 49, 49 } },
        { k_heart_unit, { 304, 155, 29, 26 } },
        { k_song_info_unit, { 192, 48, 184, 88 } },
        { k_display_timer_unit, { 304, 240, 28, 28 } },
        { k_skin_host_unit, { 0, 0, 60, 60 } },
    };
    for (auto const& c : cases) {
        QRect place(read(c.unit, ui_kit::k_left).to_int(), read(c.unit, ui_kit::k_top).to_int(),
            read(c.unit, ui_kit::k_width).to_int(), read(c.unit, ui_kit::k_height).to_int());
        // Unit ids are printed in hex in failure messages.
        EXPECT_EQ(place, c.place) << std::hex << c.unit;
        if (QWidget* widget = unit_widget(c.unit)) {
            EXPECT_EQ(widget->geometry(), c.place) << std::hex << c.unit;
        }
    }
    // Only the timer and the skin host draw nothing of their own.
    EXPECT_EQ(unit_widget(k_display_timer_unit), nullptr);
    EXPECT_EQ(unit_widget(k_skin_host_unit), nullptr);

    // The window itself must be visible, 389 by 250, frameless and centred on the primary screen's
    // available area.
    QWidget* window = unit_widget(k_window_unit);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(389, 250));
    EXPECT_EQ(window->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
}

// Read right after loading, with the created event unbound, these are the design's own values,
// such as the bar at 35 of 0 to 100 and empty time labels, not a song's.
TEST_F(MainWindowTest, UnitsShowTheDesignsValuesBeforeTheFirstSong)
{
    struct Case {
        std::uint32_t unit;
        int property;
        runtime::UnitValue value;
    } const cases[] = {
        { k_progress_unit, k_progress_position, 35 },
        { k_progress_unit, k_progress_minimum, 0 },
        { k_progress_unit, k_progress_maximum, 100 },
        { k_song_info_unit, k_label_text, "" },
        { k_elapsed_time_unit, k_label_text, "" },
        { k_total_time_unit, k_label_text, "" },
        { k_title_label_unit, k_label_text, "岚桐FM - 砾川工作室" },
        { k_about_label_unit, k_label_text, "关于" },
        { k_title_label_unit, k_align_code, 1 },
        { k_about_label_unit, k_align_code, 4 },
        { k_total_time_unit, k_align_code, 7 },
        { k_elapsed_time_unit, k_align_code, 1 },
        { k_song_info_unit, k_align_code, 4 },
        { k_about_label_unit, ui_kit::k_mouse_colours, 1 },
        { k_about_label_unit, ui_kit::k_hover_colour, 0xC0C0C0 },
        { k_about_label_unit, ui_kit::k_pressed_colour, 0x808080 },
        { k_song_info_unit, ui_kit::k_mouse_colours, 0 },
        { k_song_info_unit, ui_kit::k_text_colour, 0xFFFFFF },
        { k_song_info_unit, ui_kit::k_text_wrapping, 1 },
        { k_play_pause_unit, k_toggle_state, 1 },
        { k_heart_unit, k_toggle_state, 0 },
        { k_display_timer_unit, k_tick_interval, 1000 },
        { k_skin_host_unit, k_drag_mode, 4 },
        { k_skin_host_unit, k_edge_resizing, 0 },
        { k_skin_host_unit, ui_kit::k_skin_title, "岚桐FM" },
        { k_window_unit, k_window_title, "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(read(c.unit, c.property), c.value) << std::hex << c.unit << std::dec << " " << c.property;
}

// Each skin property is decoded and its kind and image sizes compared; the caption-button skin
// holds twelve images, so only its first nine go through the table and the tenth is checked
// separately afterwards.
TEST_F(MainWindowTest, SkinsAndThePlaceholderCoverHaveTheirKindsCountsAndSizes)
{
    struct Case {
        std::uint32_t unit;
        int property;
        runtime::Text kind;
        std::vector<QSize> sizes;
    } const cases[] = {
        { k_skin_host_unit, ui_kit::k_window_skin, "窗口", { QSize(140, 45) } },
        { k_skin_host_unit, ui_kit::k_caption_button_skin, "标题按钮",
            std::vector<QSize>(9, QSize(28, 20)) },
        { k_trash_unit, ui_kit::k_button_skin, "按钮", std::vector<QSize>(3, QSize(23, 23)) },
        { k_next_unit, ui_kit::k_button_skin, "按钮", std::vector<QSize>(3, QSize(49, 49)) },
        { k_close_unit, ui_kit::k_button_skin, "控制按钮", std::vector<QSize>(3, QSize(30, 31)) },
        { k_play_pause_unit, ui_kit::k_button_skin, "超级按钮", std::vector<QSize>(6, QSize(49, 49)) },
        { k_heart_unit, ui_kit::k_button_skin, "超级按钮", std::vector<QSize>(6, QSize(29, 26)) },
        { k_progress_unit, ui_kit::k_progress_skin, "进度条", { QSize(12, 9), QSize(95, 61) } },
        { k_cover_unit, ui_kit::k_frame_skin, "外形框", { QSize(30, 30) } },
    };
    for (auto const& c : cases) {
        auto skin = ui_kit::decode_skin(read(c.unit, c.property).to_bytes());
        ASSERT_TRUE(skin) << c.kind;
        EXPECT_EQ(skin->kind, c.kind);
        std::vector<QSize> sizes;
        for (auto const& image : skin->images)
            sizes.push_back(image.size());
        if (c.kind == "标题按钮") {
            // Nine of 28 × 20, then the three of the close button.
            ASSERT_EQ(sizes.size(), 12u);
            // Cutting to nine lets the same comparison below serve this skin as well.
            sizes.resize(9);
        }
        EXPECT_EQ(sizes, c.sizes) << c.kind;
    }
    // The tenth image, the first of the close button's three, is wider than the others.
    EXPECT_EQ(ui_kit::decode_skin(read(k_skin_host_unit, ui_kit::k_caption_button_skin).to_bytes())->images[9].size(),
        QSize(39, 20));

    auto cover = read(k_cover_unit, k_picture_bytes).to_bytes();
    ASSERT_GE(cover.size(), 3u);
    EXPECT_EQ(runtime::ByteSet(cover.begin(), cover.begin() + 3), (runtime::ByteSet { 0xFF, 0xD8, 0xFF })); // JPEG
    // The placeholder decodes to 1240 by 1753, far larger than the cover unit's 162 by 163.
    EXPECT_EQ(ui_kit::decode_picture(cover).size(), QSize(1240, 1753));
}

TEST_F(MainWindowTest, APressOnADisplayUnitLettingTheMousePassDragsTheWindow)
{
    // Only these six display units get mouse pass-through; the controls in the table below keep
    // their presses.
    for (std::uint32_t unit :
        { k_song_info_unit, k_elapsed_time_unit, k_total_time_unit, k_cover_unit, k_title_label_unit, k_progress_unit })
        ASSERT_TRUE(ui_kit::set_mouse_pass_through(runtime::window_handle_of_unit(k_main_window, unit), 1));

    QWidget* window = unit_widget(k_window_unit);
    QWindow* handle = window->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(handle));
    struct Case {
        std::uint32_t unit;
        bool drags;
    } const cases[] = {
        { k_cover_unit, true }, { k_song_info_unit, true }, { k_elapsed_time_unit, true },
        { k_total_time_unit, true }, { k_title_label_unit, true }, { k_progress_unit, true },
        { k_play_pause_unit, false }, { k_next_unit, false }, { k_heart_unit, false }, { k_trash_unit, false },
        { k_close_unit, false }, { k_about_label_unit, false },
    };
    // For a window at (100, 100), a drag from a display unit should leave it at (75, 115); from a
    // control it stays at (100, 100).
    QPoint const shift(-25, 15);
    for (auto const& c : cases) {
        // Taken again for each row, since earlier rows may already have moved the window.
        QPoint const start = window->pos();
        QPoint const press = unit_widget(c.unit)->geometry().center();
        // Fixing the end in screen coordinates before the press makes the release land on the same
        // screen point whether or not the window has moved meanwhile.
        QPoint const end = handle->mapToGlobal(press + shift);
        QTest::mousePress(handle, Qt::LeftButton, {}, press);
        QTest::mouseMove(handle, press + shift);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(end));
        EXPECT_EQ(window->pos(), c.drags ? start + shift : start) << std::hex << c.unit;
    }
}

// Loads the window itself, through program_entry.
class ProgramEntryTest : public MainWindowTest {
protected:
    // Leaves the window unloaded so that program_entry loads it; the inherited TearDown still
    // runs.
    void SetUp() override { }
};

TEST_F(ProgramEntryTest, LoadsTheWindowAndReturnsZeroWhenTheWindowIsGone)
{
    // A record placed beforehand shows afterwards whether program_entry replaced the list.
    song_list.append(SongRecord {});
    bool shown = false;
    // The zero-delay timer fires from program_entry's own event processing; it notes whether the
    // window is shown, then destroys it so that program_entry can return.
    QTimer::singleShot(0, [&] {
        shown = unit_widget(k_window_unit) && unit_widget(k_window_unit)->isVisible();
        runtime::destroy_window(k_main_window);
    });
    EXPECT_EQ(program_entry(), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(song_list.count(), 0); // a fresh, empty list from init_globals
}

}
