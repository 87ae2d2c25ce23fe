// The mouse in a skinned window, through Qt's real delivery: clicks, the
// labels' release event, dragging and letting the mouse pass through.

#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/runtime/message_pump.h"
#include "platform/ui_kit/label_unit.h"
#include "platform/ui_kit/mouse_pass_through.h"
#include "platform/ui_kit/skinned_window.h"
#include "platform/ui_kit/unit_factory.h"
#include "tests/platform/ui_kit/kit_application.h"

using namespace ui_kit;

namespace {

// One event as a unit's handler reported it, tagged with the name given to create.
struct Event {
    char const* unit;
    int event;
    EventArguments arguments;
};

// A window of 300 × 200 with a skin host, two buttons, a label that takes the
// mouse and one that can let it pass.
class WindowMouseTest : public ::testing::Test {
protected:
    // A point of the window that no unit covers: the units end at x 250 and y 140 at most, and the
    // free point sits below them.
    static constexpr QPoint k_free_point { 250, 180 };
    // The place the window is moved to before each drag, so its position afterwards can be
    // compared.
    static constexpr QPoint k_window_place { 100, 100 };

    void SetUp() override
    {
        kit_application();
        m_window = std::make_unique<SkinnedWindow>();
        m_window->resize(300, 200);
        m_window->move(k_window_place);
        // A black surface behind the units, so that their texts stand out.
        QPalette palette = m_window->palette();
        palette.setColor(QPalette::Window, Qt::black);
        m_window->setPalette(palette);
        // A null rect skips the geometry writes, so the skin host keeps the size it was made with.
        m_host = create(UnitKind::skin_host, "host", QRect());
        // Drag mode 4 lets a press on any free point drag the window; the drag test's rows show
        // mode 1 limited to the caption strip and mode 0 not dragging.
        m_host->write_property(k_drag_mode, 4);
        m_button = create(UnitKind::button, "button", QRect(10, 10, 40, 40));
        m_toggle = create(UnitKind::toggle_button, "toggle", QRect(60, 10, 40, 40));
        m_about = create(UnitKind::label, "about", QRect(150, 10, 60, 24));
        m_about->write_property(k_label_text, "关于");
        // Align code 4 centres the text both ways: column 4 / 3 = 1 and row 4 % 3 = 1.
        m_about->write_property(k_align_code, 4);
        m_info = create(UnitKind::label, "info", QRect(150, 100, 100, 40));
        m_window->show();
        // The window must be exposed before QTest sends input to it, or early presses could miss
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    Unit* create(UnitKind kind, char const* name, QRect place)
    {
        Unit* unit = create_unit(kind, m_window.get());
        // The event handler is set for every unit, placed or not, so the host's events are
        // recorded too.
        if (!place.isNull()) {
            unit->write_property(k_left, place.left());
            unit->write_property(k_top, place.top());
            unit->write_property(k_width, place.width());
            unit->write_property(k_height, place.height());
        }
        // name is a string literal captured as a pointer, so it stays valid for as long as the
        // recorded events are kept.
        unit->set_event_handler([this, name](int event, EventArguments const& arguments) {
            m_events.push_back({ name, event, arguments });
        });
        return unit;
    }

    static QPoint centre_of(Unit* unit)
    {
        // Integer division rounds the centre down: the button at 10, 10 with size 40 × 40 has its
        // centre at 30, 30.
        return QPoint(unit->read_property(k_left).to_int() + unit->read_property(k_width).to_int() / 2,
            unit->read_property(k_top).to_int() + unit->read_property(k_height).to_int() / 2);
    }

    // The mouse events go to the native window and not to a widget, so Qt itself must find the
    // unit under each point.
    QWindow* window() { return m_window->windowHandle(); }

    void press_and_release(QPoint press, QPoint release)
    {
        QTest::mousePress(window(), Qt::LeftButton, {}, press);
        // The move between press and release lets a press that started a drag follow the mouse to
        // the release point.
        QTest::mouseMove(window(), release);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, release);
    }

    int count_events(char const* unit, int event) const
    {
        // Names are compared as strings, so a literal with the same text matches whatever pointer
        // it has.
        return static_cast<int>(std::count_if(m_events.begin(), m_events.end(),
            [&](Event const& e) { return std::string(e.unit) == unit && e.event == event; }));
    }

    std::unique_ptr<SkinnedWindow> m_window;
    Unit* m_host = nullptr;
    Unit* m_button = nullptr;
    Unit* m_toggle = nullptr;
    Unit* m_about = nullptr;
    Unit* m_info = nullptr;
    std::vector<Event> m_events;
};

TEST_F(WindowMouseTest, AClickIsALeftReleaseOverTheButtonThatTookThePress)
{
    QPoint const button = centre_of(m_button);
    QPoint const toggle = centre_of(m_toggle);
    struct Case {
        char const* what;
        QPoint press;
        QPoint release;
        int clicks;
    } const cases[] = {
        { "press and release on it", button, button, 1 },
        { "released outside", button, k_free_point, 0 },
        { "pressed elsewhere", k_free_point, button, 0 },
        { "released on another button", button, toggle, 0 },
        { "released at its edge", button, QPoint(49, 49), 1 },
    };
    // QPoint(49, 49) is the last pixel inside the button, which covers x and y from 10 to 49, so a
    // release there still counts as over it.
    for (auto const& c : cases) {
        m_events.clear();
        press_and_release(c.press, c.release);
        EXPECT_EQ(count_events("button", k_event_clicked), c.clicks) << c.what;
        // The toggle gets no click in any row, not even the one released on it after a press on
        // the button.
        EXPECT_EQ(count_events("toggle", k_event_clicked), 0) << c.what;
    }
    // The right button never clicks.
    m_events.clear();
    QTest::mouseClick(window(), Qt::RightButton, {}, button);
    // A right click records no event from any unit at all, not only no click.
    EXPECT_TRUE(m_events.empty());
}

TEST_F(WindowMouseTest, AClickOnATwoStateButtonLeavesItsState)
{
    for (int state : { 0, 1 }) {
        m_toggle->write_property(k_toggle_state, state);
        m_events.clear();
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre_of(m_toggle));
        EXPECT_EQ(count_events("toggle", k_event_clicked), 1);
        // The click leaves the state as it was written, both for 0 and for 1, so only the click
        // event reports the press.
        EXPECT_EQ(m_toggle->read_property(k_toggle_state), state);
    }
}

TEST_F(WindowMouseTest, ALabelHearsALeftReleaseOverItWhoeverTookThePress)
{
    QPoint const over_label(155, 17); // (5, 7) in the label
    // at packs a point as y × 65536 + x: (5, 7) becomes 7 × 65536 + 5 = 458757.
    auto const at = [](int x, int y) { return y * 65536 + x; };
    struct Case {
        char const* what;
        QPoint press;
        QPoint release;
        bool heard;
        WindowHandle press_receiver;
    } const cases[] = {
        { "pressed on the label", over_label, over_label, true, m_about->handle() },
        { "pressed on a button", centre_of(m_button), over_label, true, m_button->handle() },
        { "pressed on the surface", k_free_point, over_label, true, 0 },
        { "released elsewhere", over_label, k_free_point, false, 0 },
    };
    for (auto const& c : cases) {
        m_events.clear();
        press_and_release(c.press, c.release);
        ASSERT_EQ(count_events("about", k_event_left_released), c.heard ? 1 : 0) << c.what;
        if (c.heard) {
            auto const& arguments = m_events.front().arguments;
            ASSERT_EQ(arguments.size(), 2u);
            EXPECT_EQ(arguments[0], at(5, 7)) << c.what;
            // The second argument is the handle of the unit that took the press, narrowed to 32
            // bits, and 0 when the bare surface took it.
            EXPECT_EQ(arguments[1], static_cast<std::int32_t>(c.press_receiver)) << c.what;
        }
    }
    // Pressed on a button and released on the label: no click for the button.
    EXPECT_EQ(count_events("button", k_event_clicked), 0);
}

TEST_F(WindowMouseTest, APressThatNoUnitTakesDragsTheWindow)
{
    // info lets the mouse pass for the whole test, so a press on it counts as a press on the free
    // surface.
    set_mouse_pass_through(m_info->handle(), 1);
    struct Case {
        char const* what;
        QPoint press;
        int drag_mode;
        bool drags;
    } const cases[] = {
        { "free point", k_free_point, 4, true },
        { "label letting the mouse pass", centre_of(m_info), 4, true },
        { "button", centre_of(m_button), 4, false },
        { "label taking the mouse", centre_of(m_about), 4, false },
        { "free point, no dragging", k_free_point, 0, false },
        { "caption strip, mode 1", QPoint(120, 5), 1, true },
        { "below the caption strip, mode 1", k_free_point, 1, false },
    };
    // Every row moves the mouse by (-30, -20), so a drag must take the window from (100, 100) to
    // (70, 80).
    QPoint const shift(-30, -20);
    for (auto const& c : cases) {
        // Each row starts from the same place; the short wait lets the move take effect before the
        // next press.
        m_window->move(k_window_place);
        QTest::qWait(1);
        m_host->write_property(k_drag_mode, c.drag_mode);
        // The end is fixed in global coordinates before the press, because a drag moves the window
        // and changes what any window-local point means.
        QPoint const end = window()->mapToGlobal(c.press + shift);
        QTest::mousePress(window(), Qt::LeftButton, {}, c.press);
        QTest::mouseMove(window(), c.press + shift);
        // Released where the move ended, wherever the window is now.
        QTest::mouseRelease(window(), Qt::LeftButton, {}, window()->mapFromGlobal(end));
        EXPECT_EQ(m_window->pos(), c.drags ? k_window_place + shift : k_window_place) << c.what;
    }
}

TEST_F(WindowMouseTest, PassThroughIsAppliedOnTheWindowsThreadAndOnlyToKitElements)
{
    bool set = false;
    // The call runs on a thread of its own and is joined before the checks, so its true result
    // comes back before the window's thread has acted.
    std::thread([&] { set = set_mouse_pass_through(m_info->handle(), 1); }).join();
    EXPECT_TRUE(set);
    auto* info = dynamic_cast<QWidget*>(m_info);
    EXPECT_FALSE(info->testAttribute(Qt::WA_TransparentForMouseEvents)); // not yet: queued
    // Pumping the messages on the window's thread carries out the queued change.
    runtime::pump_pending_messages();
    EXPECT_TRUE(info->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A label that lets the mouse pass hears no release either.
    m_events.clear();
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre_of(m_info));
    EXPECT_EQ(count_events("info", k_event_left_released), 0);

    // Called from the window's own thread, the change takes effect at once, with no pump in
    // between.
    EXPECT_TRUE(set_mouse_pass_through(m_info->handle(), 0));
    EXPECT_FALSE(info->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Null, the window itself and a handle that names no unit are each refused, and the window's
    // own attribute stays unset.
    EXPECT_FALSE(set_mouse_pass_through(0, 1));
    EXPECT_FALSE(set_mouse_pass_through(m_window->handle(), 1));
    EXPECT_FALSE(set_mouse_pass_through(0x16011AAC, 1));
    EXPECT_FALSE(m_window->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The handle is read before the delete, so the last call gets a handle whose unit is gone and
    // must refuse it.
    WindowHandle const gone = m_button->handle();
    delete dynamic_cast<QWidget*>(m_button);
    EXPECT_FALSE(set_mouse_pass_through(gone, 1));
}

TEST_F(WindowMouseTest, MouseColoursFollowTheMouseOverTheLabel)
{
    m_about->write_property(k_text_colour, 0xFFFFFF);
    // With mouse colours on, the hover and pressed colours apply over the label and the plain text
    // colour shows elsewhere.
    m_about->write_property(k_mouse_colours, 1);
    m_about->write_property(k_hover_colour, 0xC0C0C0);
    m_about->write_property(k_pressed_colour, 0x808080);
    auto* about = dynamic_cast<LabelUnit*>(m_about);
    QTest::mouseMove(window(), k_free_point);
    EXPECT_EQ(about->current_text_colour(), QColor(0xFF, 0xFF, 0xFF));
    QTest::mouseMove(window(), centre_of(m_about));
    EXPECT_EQ(about->current_text_colour(), QColor(0xC0, 0xC0, 0xC0));
    QTest::mousePress(window(), Qt::LeftButton, {}, centre_of(m_about));
    EXPECT_EQ(about->current_text_colour(), QColor(0x80, 0x80, 0x80));
    QTest::mouseMove(window(), k_free_point); // still down, but no longer over it
    EXPECT_EQ(about->current_text_colour(), QColor(0xFF, 0xFF, 0xFF));
    QTest::mouseMove(window(), centre_of(m_about));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, centre_of(m_about));
    // Released over the label, the text goes back to the hover colour, since the mouse is still
    // over it.
    EXPECT_EQ(about->current_text_colour(), QColor(0xC0, 0xC0, 0xC0));

    // Off, the text keeps its colour.
    m_about->write_property(k_mouse_colours, 0);
    // Even with the mouse still over the label after the release, turning the option off brings
    // back the plain white at once.
    EXPECT_EQ(about->current_text_colour(), QColor(0xFF, 0xFF, 0xFF));
}

}
