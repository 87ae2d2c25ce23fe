// The units' own properties: what a write stores and what a read gives back.

#include <QBuffer>
#include <QElapsedTimer>
#include <QPixmap>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/runtime/message_pump.h"
#include "platform/runtime/text_commands.h"
#include "platform/ui_kit/label_unit.h"
#include "platform/ui_kit/picture_box_unit.h"
#include "platform/ui_kit/skinned_window.h"
#include "platform/ui_kit/timer_unit.h"
#include "platform/ui_kit/unit_factory.h"
#include "tests/platform/ui_kit/kit_application.h"

using namespace ui_kit;
using runtime::UnitValue;

namespace {

// Each test gets a fresh 300 × 200 window with a black palette, and every unit it creates is made
// with that window as its parent.
class UnitPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit_application();
        m_window = std::make_unique<SkinnedWindow>();
        m_window->resize(300, 200);
        // A black surface behind the units, so that their white texts stand out.
        QPalette palette = m_window->palette();
        palette.setColor(QPalette::Window, Qt::black);
        m_window->setPalette(palette);
    }

    // dynamic_cast yields nullptr when the unit made for kind is not a T; with the default T =
    // Unit, the unit comes back as made.
    template <typename T = Unit>
    T* create(UnitKind kind)
    {
        return dynamic_cast<T*>(create_unit(kind, m_window.get()));
    }

    std::unique_ptr<SkinnedWindow> m_window;
};

TEST_F(UnitPropertiesTest, CommonPropertiesRoundTripAndUnknownIndexesAreIgnored)
{
    // A visible unit and a timer take the same common properties, so both kinds go through the
    // same writes and reads.
    for (UnitKind kind : { UnitKind::label, UnitKind::timer }) {
        Unit* unit = create(kind);
        unit->write_property(k_left, 14);
        unit->write_property(k_top, 37);
        unit->write_property(k_width, 162);
        unit->write_property(k_height, 163);
        unit->write_property(k_mark_text, "tag");
        unit->write_property(k_visible, 0);
        unit->write_property(k_disabled, 1);
        EXPECT_EQ(unit->read_property(k_left), 14);
        EXPECT_EQ(unit->read_property(k_top), 37);
        EXPECT_EQ(unit->read_property(k_width), 162);
        EXPECT_EQ(unit->read_property(k_height), 163);
        EXPECT_EQ(unit->read_property(k_mark_text), "tag");
        EXPECT_EQ(unit->read_property(k_visible), 0);
        EXPECT_EQ(unit->read_property(k_disabled), 1);

        // Index 40 is no property the units know: the write has no effect and the read gives an
        // empty value.
        unit->write_property(40, 5);
        EXPECT_TRUE(unit->read_property(40).is_empty());
    }
    // Beyond the stored values, the writes reach the widget itself: the left edge moves its
    // geometry and disabled turns it off.
    auto* label = create<LabelUnit>(UnitKind::label);
    label->write_property(k_left, 20);
    label->write_property(k_disabled, 1);
    EXPECT_EQ(label->geometry().left(), 20);
    EXPECT_FALSE(label->isEnabled());
}

TEST_F(UnitPropertiesTest, ProgressPositionIsKeptBetweenZeroAndTheMaximumOfItsTime)
{
    struct Case {
        int maximum;
        int written;
        int stored;
    } const cases[] = {
        { 100, 35, 35 }, { 100, 100, 100 }, { 100, 101, 100 }, { 100, -5, 0 }, { 50, 80, 50 }, { 0, 10, 0 },
        { 205, 205, 205 },
    };
    // Worked rows: under a maximum of 100, 101 is stored as 100 and -5 as 0; under a maximum of 0
    // the range is 0 to 0, so 10 is stored as 0.
    Unit* bar = create(UnitKind::progress_bar);
    // A new bar starts with a maximum of 100, before any case writes one.
    EXPECT_EQ(bar->read_property(k_progress_maximum), 100);
    for (auto const& c : cases) {
        bar->write_property(k_progress_maximum, c.maximum);
        bar->write_property(k_progress_position, c.written);
        EXPECT_EQ(bar->read_property(k_progress_position), c.stored) << c.maximum << " " << c.written;
    }

    // A change of the range later leaves the stored position as it is.
    bar->write_property(k_progress_maximum, 50);
    // Written under a maximum of 50, 80 is stored as 50; raising the maximum to 200 or lowering it
    // to 10 afterwards still reads 50, so only a position write clamps.
    bar->write_property(k_progress_position, 80);
    bar->write_property(k_progress_maximum, 200);
    EXPECT_EQ(bar->read_property(k_progress_position), 50);
    bar->write_property(k_progress_maximum, 10);
    EXPECT_EQ(bar->read_property(k_progress_position), 50);
    // The minimum reads 0 whatever maximum was set.
    EXPECT_EQ(bar->read_property(k_progress_minimum), 0);
}

TEST_F(UnitPropertiesTest, ToggleStateReadsExactlyZeroOrOne)
{
    // Worked rows: any nonzero write, 5 or -1 alike, reads back as exactly 1, and the repeated
    // rows show that writing the same state twice changes nothing.
    Unit* toggle = create(UnitKind::toggle_button);
    EXPECT_EQ(toggle->read_property(k_toggle_state), 0);
    struct Case {
        int written;
        int read;
    } const cases[] = { { 1, 1 }, { 1, 1 }, { 0, 0 }, { 5, 1 }, { -1, 1 }, { 0, 0 } };
    for (auto const& c : cases) {
        toggle->write_property(k_toggle_state, c.written);
        EXPECT_EQ(toggle->read_property(k_toggle_state), c.read) << c.written;
    }
    // A plain button has no such state.
    Unit* button = create(UnitKind::button);
    button->write_property(k_toggle_state, 1);
    // On a plain button the write is dropped and the read comes back empty.
    EXPECT_TRUE(button->read_property(k_toggle_state).is_empty());
}

TEST_F(UnitPropertiesTest, TickIntervalRestartsOnlyOnAChange)
{
    auto* timer = create<TimerUnit>(UnitKind::timer);
    // A negative interval is stored as 0, and an interval of 0 leaves the timer stopped.
    timer->write_property(k_tick_interval, -5);
    EXPECT_EQ(timer->read_property(k_tick_interval), 0);
    EXPECT_FALSE(timer->is_running());

    // Each bound leaves a loaded machine a second between two lines.
    timer->write_property(k_tick_interval, 3000);
    EXPECT_TRUE(timer->is_running());
    // Right after the write at most a second can have passed, so more than 2000 of the 3000 ms
    // must remain.
    EXPECT_GT(timer->time_to_next_tick(), 3000 - 1000);

    // The same period again keeps the rhythm: the next tick does not move away.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    timer->write_property(k_tick_interval, 3000);
    // After sleeping 1500 ms, an unchanged period leaves at most 1500 ms to the next tick; a
    // restart would show close to 3000.
    EXPECT_LE(timer->time_to_next_tick(), 3000 - 1500);

    // Any other period restarts it from now.
    timer->write_property(k_tick_interval, 4000);
    // A restart to 4000 leaves more than 3000 ms; keeping the old rhythm would leave under 1500.
    EXPECT_GT(timer->time_to_next_tick(), 4000 - 1000);

    timer->write_property(k_tick_interval, 0);
    EXPECT_FALSE(timer->is_running());
    EXPECT_EQ(timer->read_property(k_tick_interval), 0);
    // A negative write to a stopped timer does not start it.
    timer->write_property(k_tick_interval, -1);
    EXPECT_FALSE(timer->is_running());
}

TEST_F(UnitPropertiesTest, TimerRaisesItsTickEvent)
{
    Unit* timer = create(UnitKind::timer);
    std::vector<int> events;
    timer->set_event_handler([&](int event, EventArguments const&) { events.push_back(event); });
    // With a 5 ms interval three ticks fall due within milliseconds; they are only delivered while
    // this loop pumps messages, and it gives up after 5 seconds.
    timer->write_property(k_tick_interval, 5);
    QElapsedTimer waited;
    waited.start();
    while (events.size() < 3 && waited.elapsed() < 5000)
        runtime::pump_pending_messages();
    // Stopped before the checks, so no later tick reaches the handler, which refers to the local
    // events vector.
    timer->write_property(k_tick_interval, 0);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], k_event_tick);
}

runtime::ByteSet image_file(char const* format, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return runtime::ByteSet(data.begin(), data.end());
}

TEST_F(UnitPropertiesTest, PictureBytesShowTheirPictureOrNone)
{
    // The smallest GIF: one transparent pixel (Qt writes no GIF of its own).
    runtime::ByteSet const gif = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF,
        0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B };
    auto const png = image_file("PNG", 30, 20);
    runtime::Text const svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>";
    struct Case {
        char const* what;
        runtime::ByteSet bytes;
        QSize picture; // 0 × 0: no picture
    } const cases[] = {
        { "PNG", png, QSize(30, 20) },
        { "JPEG", image_file("JPG", 1240, 1753), QSize(162, 229) }, // decoded at the size that fills the box
        { "GIF", gif, QSize(1, 1) },
        { "BMP", image_file("BMP", 7, 9), QSize(7, 9) },
        { "empty", {}, QSize(0, 0) },
        { "text", runtime::to_byte_set("超时返回"), QSize(0, 0) },
        { "SVG", runtime::to_byte_set(svg), QSize(0, 0) },
        { "a PNG cut short", runtime::ByteSet(png.begin(), png.begin() + 40), QSize(0, 0) },
    };
    auto* box = create<PictureBoxUnit>(UnitKind::picture_box);
    // The box is 162 × 163; the JPEG case turns 1240 × 1753 into 162 × 229, since 1753 × 162 /
    // 1240 ≈ 229, so the width sets the scale and the picture may run past the box's height.
    box->resize(162, 163);
    for (auto const& c : cases) {
        box->write_property(k_picture_bytes, c.bytes);
        // Bytes that no reader takes leave an empty picture of 0 × 0 rather than keeping the
        // previous one, as the empty row after the BMP row shows.
        EXPECT_EQ(box->picture().size(), c.picture) << c.what;
        // The bytes read back exactly as written, even when they gave no picture, such as text,
        // SVG or a cut PNG.
        EXPECT_EQ(box->read_property(k_picture_bytes), UnitValue(c.bytes)) << c.what;
        box->grab(); // drawing copes with each
    }
}

// The bounding box of the label's bright pixels.
QRect text_box(QWidget& label)
{
    QImage image = label.grab().toImage();
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A pixel counts as text when it is mostly opaque and brighter than mid-grey against
            // the black surface; faint antialiased edges are left out.
            if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    // An empty QRect comes back when no pixel qualified.
    return box;
}

TEST_F(UnitPropertiesTest, AlignCodePlacesTheTextByThirds)
{
    auto* label = create<LabelUnit>(UnitKind::label);
    label->resize(120, 60);
    label->write_property(k_text_colour, 0xFFFFFF);
    label->write_property(k_label_text, "MM");
    for (int code = 0; code <= 8; ++code) {
        label->write_property(k_align_code, code);
        QRect box = text_box(*label);
        ASSERT_FALSE(box.isEmpty()) << code;
        // code / 3 picks the column and code % 3 the row: code 5 gives horizontal 1, centred, and
        // vertical 2, bottom.
        int const horizontal = code / 3, vertical = code % 3;
        switch (horizontal) {
        // In the 120 × 60 label, left means the text starts before x 6, centred means its centre
        // lies within 4 px of the middle, right means it ends past x 113.
        case 0: EXPECT_LT(box.left(), 6) << code; break;
        case 1: EXPECT_NEAR(box.center().x(), 60, 4) << code; break;
        case 2: EXPECT_GT(box.right(), 113) << code; break;
        }
        switch (vertical) {
        case 0: EXPECT_LT(box.top(), 8) << code; break;
        case 1: EXPECT_NEAR(box.center().y(), 30, 4) << code; break;
        case 2: EXPECT_GT(box.bottom(), 50) << code; break;
        }
    }
}

TEST_F(UnitPropertiesTest, LabelBreaksLinesAtCrLfAndWrapsWhenAsked)
{
    auto* label = create<LabelUnit>(UnitKind::label);
    label->resize(60, 80);
    label->write_property(k_text_colour, 0xFFFFFF);
    label->write_property(k_label_text, "晚风\r\n城市\r\n林一川");
    // Both heights are of the lit text only, so the three-line text can be more than twice as tall
    // as one line only if each CR LF starts a new line.
    int const three_lines = text_box(*label).height();
    label->write_property(k_label_text, "晚风");
    int const one_line = text_box(*label).height();
    EXPECT_GT(three_lines, 2 * one_line);

    label->write_property(k_label_text, "岚桐岚桐岚桐岚桐岚桐");
    // Without wrapping the long text stays on one line in the 60 px width; with wrapping on it
    // runs over more than two line heights.
    EXPECT_LT(text_box(*label).height(), 2 * one_line);
    label->write_property(k_text_wrapping, 1);
    EXPECT_GT(text_box(*label).height(), 2 * one_line);
    // Wrapping changes only the layout; the stored text reads back unchanged.
    EXPECT_EQ(label->read_property(k_label_text), "岚桐岚桐岚桐岚桐岚桐");
}

}
