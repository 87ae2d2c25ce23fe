#pragma once

// A small window design for the runtime's tests: a label, a button, a
// two-state button and a timer, with hooks for the bound events.

#include <functional>
#include <string>

#include "platform/runtime_window/window_design.h"

namespace test_window {

constexpr std::uint32_t k_window = 0x52010009;
constexpr std::uint32_t k_label = 0x16010001;
constexpr std::uint32_t k_button = 0x16010002;
constexpr std::uint32_t k_toggle = 0x16010003;
constexpr std::uint32_t k_timer = 0x16010004;

struct Hooks {
    std::function<void()> created;
    std::function<void()> clicked;
    std::function<void()> tick;
};

// `hooks` must outlive the loaded window; `resource`, when given, is the
// file of the label's text (a design whose resource may be missing).
inline runtime::WindowDesign design(Hooks* hooks, std::string resource = {})
{
    using namespace ui_kit;
    using runtime::value_setting;
    auto call = [](std::function<void()>* hook) {
        return [hook](runtime::EventArguments const&) {
            if (*hook)
                (*hook)();
        };
    };
    runtime::WindowDesign window;
    window.id = k_window;
    window.left = 10;
    window.top = 10;
    window.width = 200;
    window.height = 100;
    window.settings = { value_setting(k_window_title, "测试窗口") };
    window.events = { { runtime::k_event_created, call(&hooks->created) } };
    runtime::UnitSetting text = resource.empty() ? value_setting(k_label_text, "标签")
                                                 : runtime::resource_setting(k_label_text, resource);
    window.units = {
        { "标签", UnitKind::label, k_label, 10, 10, 60, 20, { text }, {} },
        { "按钮", UnitKind::button, k_button, 100, 10, 40, 30, {}, { { k_event_clicked, call(&hooks->clicked) } } },
        { "开关", UnitKind::toggle_button, k_toggle, 150, 10, 40, 30, { value_setting(k_toggle_state, 1) }, {} },
        { "时钟", UnitKind::timer, k_timer, 0, 0, 28, 28, { value_setting(k_tick_interval, 0) },
            { { k_event_tick, call(&hooks->tick) } } },
    };
    return window;
}

}
