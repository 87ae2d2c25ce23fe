#pragma once

// A window design: the window and its units as data, which load_start_window
// turns into a live window. Every identifier, name, place, size, initial
// setting and event binding of a window is fixed here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/unit_value.h"
#include "platform/ui_kit/unit.h"
#include "platform/ui_kit/unit_catalogue.h"

namespace runtime {

// The window as a unit of itself, in every window.
constexpr std::uint32_t k_window_unit_id = 0x06010000;

// The window's created event: raised once while loading, after the window
// and all its units exist and while the window is still hidden.
constexpr int k_event_created = 0;

using EventArguments = ui_kit::EventArguments;

// A handler of a unit's event; runs on the window's thread.
using EventHandler = std::function<void(EventArguments const& arguments)>;

// Handlers of the program's own shape: without arguments, or with the two
// integers of a label's release event (missing arguments are 0).
EventHandler bind_handler(void (*handler)());
EventHandler bind_handler(void (*handler)(int, int));

struct EventBinding {
    int event = 0;
    EventHandler handler;
};

// One initial setting of a unit: a value, or the bytes of one of the
// program's resources (a skin, a picture), read when the runtime starts.
struct UnitSetting {
    int property = 0;
    UnitValue value;
    std::string resource; // a Qt resource path (":/...") or a file path; empty for a plain value
};

inline UnitSetting value_setting(int property, UnitValue value)
{
    return { property, std::move(value), {} };
}

inline UnitSetting resource_setting(int property, std::string resource)
{
    return { property, {}, std::move(resource) };
}

struct UnitDesign {
    Text name;
    ui_kit::UnitKind kind = ui_kit::UnitKind::label;
    std::uint32_t id = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<UnitSetting> settings; // written in this order after the place
    std::vector<EventBinding> events;
};

struct WindowDesign {
    std::uint32_t id = 0;
    // The stored place is used only when the window is not centred.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool centred = true; // shown centred on the screen
    std::vector<UnitSetting> settings; // the window unit's own
    std::vector<EventBinding> events;  // the window unit's own
    std::vector<UnitDesign> units;     // in the order of their creation
};

}
