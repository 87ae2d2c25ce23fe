/*
 * Reads and writes unit properties of loaded windows from any thread by running each access on the
 * window's thread, where the registry lives. A window or unit that cannot be found is a fatal
 * runtime error, while handle lookups skip the window's thread and use the locked handle table.
 */
#include "platform/runtime_window/unit_access.h"

#include "platform/runtime/fatal_error.h"
#include "platform/runtime_window/loaded_window.h"
#include "platform/runtime_window/window_thread.h"

namespace runtime {

namespace {

ui_kit::Unit& unit_or_fail(std::uint32_t window_id, std::uint32_t unit_id)
{
    LoadedWindow* window = find_loaded_window(window_id);
    ui_kit::Unit* unit = window ? window->unit(unit_id) : nullptr;
    // The same message covers a window that is not loaded and a unit that does not exist.
    if (!unit)
        fail_runtime_error("未载入欲访问窗口组件所在的窗口");
    return *unit;
}

}

UnitValue read_unit_property(std::uint32_t window_id, std::uint32_t unit_id, int property, int)
{
    UnitValue value;
    run_on_window_thread([&] { value = unit_or_fail(window_id, unit_id).read_property(property); });
    return value;
}

void write_unit_property(std::uint32_t window_id, std::uint32_t unit_id, int property, int, UnitValue const& value)
{
    run_on_window_thread([&] { unit_or_fail(window_id, unit_id).write_property(property, value); });
}

ui_kit::WindowHandle window_handle_of_unit(std::uint32_t window_id, std::uint32_t unit_id)
{
    return window_handle_of(window_id, unit_id);
}

}
