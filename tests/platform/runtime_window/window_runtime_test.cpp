// Loading a window from its design, reaching its units, and the message loop.

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/runtime/message_pump.h"
#include "platform/runtime_window/application.h"
#include "platform/runtime_window/unit_access.h"
#include "platform/runtime_window/window_loader.h"
#include "platform/ui_kit/element_registry.h"
#include "platform/ui_kit/unit_catalogue.h"
#include "tests/platform/runtime_window/test_runtime.h"

using namespace runtime;
using namespace test_window;

namespace {

// Shared hooks of the test window's events; each test sets the ones it needs, and TearDown clears
// them.
Hooks& g_hooks = test_hooks();

class WindowRuntimeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start_test_runtime(); }

    // Destroying the window and pumping once lets its deletion finish before the next test loads
    // it again. Clearing the hooks drops lambdas that capture this test's locals.
    void TearDown() override
    {
        destroy_window(k_window);
        pump_pending_messages();
        g_hooks = {};
    }

    // Finds the widget behind the window unit's handle. The result is null once the window is
    // destroyed, which several tests rely on.
    static QWidget* window_widget()
    {
        return ui_kit::find_element(window_handle_of_unit(k_window, k_window_unit_id), ui_kit::ElementRole::window);
    }

};

// During the created event the window exists but is hidden, and its units already hold their
// design settings. Afterwards it is shown at its design size of 200 by 100, centred on the primary
// screen's available area, frameless and titled from the design.
TEST_F(WindowRuntimeTest, LoadsHiddenRunsTheCreatedEventThenShowsCentred)
{
    int created = 0;
    g_hooks.created = [&] {
        ++created;
        QWidget* widget = window_widget();
        ASSERT_NE(widget, nullptr);
        EXPECT_FALSE(widget->isVisible());
        // Every unit exists and holds its design's settings.
        EXPECT_EQ(read_unit_property(k_window, k_label, ui_kit::k_label_text, -1), "标签");
        EXPECT_EQ(read_unit_property(k_window, k_toggle, ui_kit::k_toggle_state, -1), 1);
        EXPECT_EQ(read_unit_property(k_window, k_button, ui_kit::k_left, -1), 100);
    };
    load_start_window(k_window);
    EXPECT_EQ(created, 1);
    QWidget* widget = window_widget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->size(), QSize(200, 100));
    EXPECT_EQ(widget->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_EQ(widget->windowTitle(), QString::fromUtf16(u"测试窗口"));
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);

    // A second load only shows it.
    load_start_window(k_window);
    EXPECT_EQ(created, 1);
}

// Handles are nonzero and distinct for units with a widget. They are 0 for the timer, an unknown
// unit, an unloaded window, and any unit after its window is destroyed.
TEST_F(WindowRuntimeTest, PropertiesAndHandlesOfUnits)
{
    load_start_window(k_window);
    write_unit_property(k_window, k_label, ui_kit::k_label_text, -1, "林一川");
    EXPECT_EQ(read_unit_property(k_window, k_label, ui_kit::k_label_text, -1), "林一川");
    write_unit_property(k_window, k_window_unit_id, ui_kit::k_window_title, -1, "晚风里的歌--林一川");
    EXPECT_EQ(window_widget()->windowTitle(), QString::fromUtf16(u"晚风里的歌--林一川"));
    EXPECT_EQ(read_unit_property(k_window, k_window_unit_id, ui_kit::k_window_title, -1), "晚风里的歌--林一川");

    auto const window = window_handle_of_unit(k_window, k_window_unit_id);
    auto const label = window_handle_of_unit(k_window, k_label);
    EXPECT_NE(window, 0u);
    EXPECT_NE(label, 0u);
    EXPECT_NE(window, label);
    EXPECT_EQ(window_handle_of_unit(k_window, k_timer), 0u);
    EXPECT_EQ(window_handle_of_unit(k_window, 0x1601FFFF), 0u);
    EXPECT_EQ(window_handle_of_unit(0x52010002, k_label), 0u);

    destroy_window(k_window);
    EXPECT_EQ(window_handle_of_unit(k_window, k_label), 0u);
}

TEST_F(WindowRuntimeTest, EventsReachTheirBoundHandlers)
{
    int clicks = 0;
    g_hooks.clicked = [&] { ++clicks; };
    load_start_window(k_window);
    QWindow* window = window_widget()->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Clicks use window coordinates: (120, 25) lies inside the button at 100,10 sized 40 by 30,
    // and (170, 25) lies inside the toggle at 150,10.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(120, 25));
    EXPECT_EQ(clicks, 1);
    // The two-state button has no handler: its click does nothing.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(170, 25));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowRuntimeTest, AccessFromAnotherThreadIsCarriedToTheWindowsThread)
{
    int ticks = 0;
    g_hooks.tick = [&] { ++ticks; };
    load_start_window(k_window);
    std::atomic<bool> done = false; // polled by this thread while the worker runs
    UnitValue toggle;                // read only after the join
    // The worker's property calls are carried to the window thread, so this thread pumps until
    // done before joining.
    std::thread worker([&] {
        // A timer started from any thread but its own would never tick.
        write_unit_property(k_window, k_timer, ui_kit::k_tick_interval, -1, 5);
        write_unit_property(k_window, k_label, ui_kit::k_label_text, -1, "城市与海");
        toggle = read_unit_property(k_window, k_toggle, ui_kit::k_toggle_state, -1);
        done = true;
    });
    pump_until([&] { return done.load(); }, std::chrono::seconds(5));
    worker.join();
    EXPECT_EQ(toggle, 1);
    EXPECT_EQ(read_unit_property(k_window, k_label, ui_kit::k_label_text, -1), "城市与海");
    // Ticks arriving here show that the interval written from the worker started the timer on the
    // window thread.
    EXPECT_TRUE(pump_until([&] { return ticks >= 2; }, std::chrono::seconds(5)));
    write_unit_property(k_window, k_timer, ui_kit::k_tick_interval, -1, 0);
}

TEST_F(WindowRuntimeTest, TheMessageLoopRunsUntilTheLastWindowIsDestroyed)
{
    // run_message_loop returns once no window is loaded, so each run below ends when the timer
    // destroys or closes the window.
    run_message_loop(); // nothing loaded: returns at once

    load_start_window(k_window);
    QTimer::singleShot(10, [] { destroy_window(k_window); });
    run_message_loop();
    EXPECT_EQ(window_widget(), nullptr);

    // Closed from the desktop: destroyed the same way.
    load_start_window(k_window);
    // Closing the widget destroys the window as destroy_window does: its handle lookup gives 0
    // afterwards.
    QTimer::singleShot(10, [] { window_widget()->close(); });
    run_message_loop();
    EXPECT_EQ(window_handle_of_unit(k_window, k_window_unit_id), 0u);
}

TEST_F(WindowRuntimeTest, ADestroyedWindowRaisesNoMoreEvents)
{
    int ticks = 0;
    g_hooks.tick = [&] { ++ticks; };
    load_start_window(k_window);
    write_unit_property(k_window, k_timer, ui_kit::k_tick_interval, -1, 1);
    ASSERT_TRUE(pump_until([&] { return ticks > 0; }, std::chrono::seconds(5)));
    // Ticks are due while the window waits for its deletion.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Ticks that fell due during the sleep are still queued when the window is destroyed; the two
    // pumps must deliver none of them.
    destroy_window(k_window);
    int const ticks_before = ticks;
    pump_pending_messages();
    pump_pending_messages();
    EXPECT_EQ(ticks, ticks_before);
}

TEST_F(WindowRuntimeTest, AWindowDestroyedByItsCreatedEventIsNeverShown)
{
    QWidget* seen = nullptr;
    // Destroying the window inside its own created event keeps load_start_window from showing it,
    // and the message loop then finds no window.
    g_hooks.created = [&] {
        seen = window_widget();
        destroy_window(k_window);
    };
    load_start_window(k_window);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(window_widget(), nullptr);
    run_message_loop(); // returns at once
}

}
