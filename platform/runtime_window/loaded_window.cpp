/*
 * Builds each loaded window from its design and keeps the registry of them. A LoadedWindow routes
 * every unit's events through raise, which looks up the binding stored for that unit and event and
 * drops the event until enable_events. The registry owns windows by identifier, while a
 * mutex-guarded table of unit handles answers other threads; adding a window fills that table and
 * taking one clears its entries.
 */
#include "platform/runtime_window/loaded_window.h"

#include <memory>
#include <mutex>

#include "platform/ui_kit/unit_factory.h"

namespace runtime {

namespace {

std::map<std::uint32_t, std::unique_ptr<LoadedWindow>> g_windows;

// The handles, readable from any thread (the mouse pass-through thread asks
// for them while the window's thread goes on).
std::mutex g_handles_mutex;
// Keyed by window identifier, then unit identifier; a unit whose handle is 0 gets no entry.
std::map<std::pair<std::uint32_t, std::uint32_t>, ui_kit::WindowHandle> g_handles;

}

LoadedWindow::LoadedWindow(WindowDesign const& design)
    : m_id(design.id)
    , m_widget(new ui_kit::SkinnedWindow)
{
    m_widget->move(design.left, design.top);
    m_widget->resize(design.width, design.height);
    // The window itself is registered as a unit under k_window_unit_id, so its settings and events
    // take the same path as any unit's.
    add_unit(k_window_unit_id, m_widget, design.settings, design.events);
    for (auto const& unit_design : design.units) {
        ui_kit::Unit* unit = ui_kit::create_unit(unit_design.kind, m_widget);
        if (!unit)
            continue;
        // Place and size go in before the design's settings, so a setting of the same property
        // written later wins.
        unit->write_property(ui_kit::k_left, unit_design.left);
        unit->write_property(ui_kit::k_top, unit_design.top);
        unit->write_property(ui_kit::k_width, unit_design.width);
        unit->write_property(ui_kit::k_height, unit_design.height);
        add_unit(unit_design.id, unit, unit_design.settings, unit_design.events);
    }
}

LoadedWindow::~LoadedWindow()
{
    if (!m_widget)
        return;
    for (auto const& [unit_id, unit] : m_units)
        unit->set_event_handler(nullptr);
}

void LoadedWindow::add_unit(std::uint32_t unit_id, ui_kit::Unit* unit, std::vector<UnitSetting> const& settings,
    std::vector<EventBinding> const& events)
{
    for (auto const& setting : settings)
        unit->write_property(setting.property, setting.value);
    for (auto const& binding : events)
        m_bindings[{ unit_id, binding.event }] = binding.handler;
    // The handler captures this, which is why the destructor clears every unit's handler before
    // the window goes.
    unit->set_event_handler([this, unit_id](int event, EventArguments const& arguments) {
        raise(unit_id, event, arguments);
    });
    m_units[unit_id] = unit;
}

ui_kit::Unit* LoadedWindow::unit(std::uint32_t unit_id) const
{
    auto found = m_units.find(unit_id);
    return found == m_units.end() ? nullptr : found->second;
}

void LoadedWindow::raise(std::uint32_t unit_id, int event, EventArguments const& arguments)
{
    if (!m_events_enabled)
        return;
    auto found = m_bindings.find({ unit_id, event });
    if (found == m_bindings.end() || !found->second)
        return;
    // A copy: the handler may destroy this window, and its bindings with it.
    EventHandler handler = found->second;
    handler(arguments);
}

LoadedWindow* find_loaded_window(std::uint32_t window_id)
{
    auto found = g_windows.find(window_id);
    return found == g_windows.end() ? nullptr : found->second.get();
}

LoadedWindow* add_loaded_window(std::unique_ptr<LoadedWindow> window)
{
    LoadedWindow* added = window.get();
    {
        std::lock_guard lock(g_handles_mutex);
        for (auto const& [unit_id, unit] : added->units()) {
            // Handles are copied once, here; a handle that a unit gets afterwards is not in the
            // table.
            if (unit->handle())
                g_handles[{ added->id(), unit_id }] = unit->handle();
        }
    }
    g_windows[added->id()] = std::move(window);
    return added;
}

std::unique_ptr<LoadedWindow> take_loaded_window(std::uint32_t window_id)
{
    auto found = g_windows.find(window_id);
    if (found == g_windows.end())
        return nullptr;
    std::unique_ptr<LoadedWindow> window = std::move(found->second);
    g_windows.erase(found);
    {
        std::lock_guard lock(g_handles_mutex);
        std::erase_if(g_handles, [window_id](auto const& entry) { return entry.first.first == window_id; });
    }
    // Whatever removes the last window, run_message_loop then returns.
    if (g_windows.empty())
        end_message_loop();
    return window;
}

bool any_window_loaded()
{
    return !g_windows.empty();
}

std::vector<std::uint32_t> loaded_window_ids()
{
    std::vector<std::uint32_t> ids;
    // In ascending order, as std::map keeps its keys.
    for (auto const& [id, window] : g_windows)
        ids.push_back(id);
    return ids;
}

ui_kit::WindowHandle window_handle_of(std::uint32_t window_id, std::uint32_t unit_id)
{
    std::lock_guard lock(g_handles_mutex);
    auto found = g_handles.find({ window_id, unit_id });
    return found == g_handles.end() ? 0 : found->second;
}

}
