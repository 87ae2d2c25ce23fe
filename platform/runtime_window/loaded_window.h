#pragma once

// The loaded windows: each live window with its units by identifier and its
// event bindings. Internal to the window runtime; window's thread only,
// except window_handle_of where said.

#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/runtime_window/window_design.h"
#include "platform/ui_kit/skinned_window.h"

namespace runtime {

class LoadedWindow {
public:
    // Creates the window hidden, then its units in the design's order, each
    // at its place with its settings written in order. Events stay suspended
    // (dropped) until enable_events.
    explicit LoadedWindow(WindowDesign const& design);
    // Cuts its units' events off: a widget that outlives this (deleted later)
    // raises nothing more.
    ~LoadedWindow();
    LoadedWindow(LoadedWindow const&) = delete;
    LoadedWindow& operator=(LoadedWindow const&) = delete;

    std::uint32_t id() const { return m_id; }
    ui_kit::SkinnedWindow* widget() const { return m_widget; }

    // The unit with that identifier (the window itself for k_window_unit_id),
    // or null.
    ui_kit::Unit* unit(std::uint32_t unit_id) const;
    std::map<std::uint32_t, ui_kit::Unit*> const& units() const { return m_units; }

    void enable_events() { m_events_enabled = true; }

    // Runs the handler bound to the unit's event, if any and if events are
    // enabled. The handler may destroy the window.
    void raise(std::uint32_t unit_id, int event, EventArguments const& arguments);

private:
    void add_unit(std::uint32_t unit_id, ui_kit::Unit* unit, std::vector<UnitSetting> const& settings,
        std::vector<EventBinding> const& events);

    std::uint32_t m_id;
    QPointer<ui_kit::SkinnedWindow> m_widget;
    std::map<std::uint32_t, ui_kit::Unit*> m_units;
    std::map<std::pair<std::uint32_t, int>, EventHandler> m_bindings;
    bool m_events_enabled = false;
};

// The registry. A window leaves it before its widget is deleted.
LoadedWindow* find_loaded_window(std::uint32_t window_id);
LoadedWindow* add_loaded_window(std::unique_ptr<LoadedWindow> window);
// Takes the window out of the registry; ends the message loop when it was
// the last. Its widget is left to the caller.
std::unique_ptr<LoadedWindow> take_loaded_window(std::uint32_t window_id);
bool any_window_loaded();
std::vector<std::uint32_t> loaded_window_ids();

// Ends run_message_loop, if it is running. (Defined with the loop.)
void end_message_loop();

// The window handle of a unit of a loaded window; 0 when the window is not
// loaded, the unit does not exist or has no handle. Any thread.
ui_kit::WindowHandle window_handle_of(std::uint32_t window_id, std::uint32_t unit_id);

}
