#pragma once

// Reading and writing the properties of a loaded window's units, and their
// window handles. The window is addressed by its design's identifier, the
// unit by its identifier in the design (k_window_unit_id for the window).
//
// Property access is for the window's thread; a call from another thread is
// carried to the window's thread and waits there for its turn (it must not
// come from a thread that the window's thread is waiting for without
// dispatching its events).

#include <cstdint>

#include "platform/runtime/unit_value.h"
#include "platform/ui_kit/element_registry.h"

namespace runtime {

// The property's value: a two-state value reads as exactly 0 or 1, a text or
// byte set as a copy. `array_index` is for array properties, -1 for the
// others; the kit has none, so it is not looked at. A window that is not
// loaded, or a unit it lacks, is the runtime's fatal error
// "未载入欲访问窗口组件所在的窗口".
UnitValue read_unit_property(std::uint32_t window_id, std::uint32_t unit_id, int property, int array_index);

// Writes the property; the unit keeps its own copy of a text or byte set.
// Failures as for read_unit_property.
void write_unit_property(
    std::uint32_t window_id, std::uint32_t unit_id, int property, int array_index, UnitValue const& value);

// The unit's window handle, the window's own for k_window_unit_id; 0 when the
// window is not loaded, it has no such unit or the unit has no handle (the
// timer). Any thread, without waiting.
ui_kit::WindowHandle window_handle_of_unit(std::uint32_t window_id, std::uint32_t unit_id);

}
