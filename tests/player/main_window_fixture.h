#pragma once

// The player's main window, loaded from its design for a test and destroyed
// after it; the runtime is started once per test binary. The window's
// created event is left unbound, so the window shows the design's own
// values: no start-up runs, no service is asked.

#include <QWidget>
#include <gtest/gtest.h>

#include "platform/runtime/message_pump.h"
#include "platform/runtime_window/application.h"
#include "platform/runtime_window/unit_access.h"
#include "platform/runtime_window/window_loader.h"
#include "platform/ui_kit/element_registry.h"
#include "player/window_design.h"
#include "tests/player/player_runtime.h"

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        player_test::start_player_runtime("player_test");
    }

    void SetUp() override { runtime::load_start_window(player::k_main_window); }

    void TearDown() override
    {
        runtime::destroy_window(player::k_main_window);
        runtime::pump_pending_messages();
    }

    static QWidget* unit_widget(std::uint32_t unit)
    {
        auto role = unit == player::k_window_unit ? ui_kit::ElementRole::window : ui_kit::ElementRole::kit_element;
        return ui_kit::find_element(runtime::window_handle_of_unit(player::k_main_window, unit), role);
    }

    static runtime::UnitValue read(std::uint32_t unit, int property)
    {
        return runtime::read_unit_property(player::k_main_window, unit, property, -1);
    }

    static void write(std::uint32_t unit, int property, runtime::UnitValue const& value)
    {
        runtime::write_unit_property(player::k_main_window, unit, property, -1, value);
    }
};
