#pragma once

// A unit of a window: its kind, its properties by index and its events.
//
// Units live on the window's thread and belong to their window (their Qt
// parent); every call is for that thread. Indexes 0 to 7 are handled here for
// every unit, the kind's own indexes by the kind (unit_catalogue.h).

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/runtime/unit_value.h"
#include "platform/ui_kit/element_registry.h"
#include "platform/ui_kit/unit_catalogue.h"

class QWidget;

namespace ui_kit {

using EventArguments = std::vector<std::int32_t>;

// Receives the unit's events, on the window's thread, while the unit raises
// them; the handler may destroy the window.
using UnitEventHandler = std::function<void(int event, EventArguments const& arguments)>;

class Unit {
public:
    virtual ~Unit();
    Unit(Unit const&) = delete;
    Unit& operator=(Unit const&) = delete;

    UnitKind kind() const { return m_kind; }

    // The unit's window handle; 0 for a unit that draws nothing of its own
    // (the timer, the skin host).
    WindowHandle handle() const { return m_handle; }

    // A property by index; the empty value for an index the kind lacks.
    runtime::UnitValue read_property(int index) const;

    // Writes a property by index; an index the kind lacks is ignored. Texts
    // and bytes are copied.
    void write_property(int index, runtime::UnitValue const& value);

    // The one receiver of the unit's events; replaces the one before.
    void set_event_handler(UnitEventHandler handler) { m_event_handler = std::move(handler); }

    // Told by the window of each left release inside it, wherever the press
    // went: `window_point` in window coordinates, `press_receiver` the handle
    // of the unit that took the press (0 when the window's surface took it).
    virtual void window_left_released(QPoint window_point, WindowHandle press_receiver) { }

protected:
    // `widget` is the unit's own widget, null for a unit without one; a unit
    // with a widget gets a window handle of the given role.
    Unit(UnitKind kind, QWidget* widget, ElementRole role);

    virtual runtime::UnitValue read_own_property(int index) const = 0;
    virtual void write_own_property(int index, runtime::UnitValue const& value) = 0;

    void raise_event(int event, EventArguments const& arguments = {});

private:
    UnitKind m_kind;
    QWidget* m_widget = nullptr;
    WindowHandle m_handle = 0;
    UnitEventHandler m_event_handler;

    // What the common properties hold for a unit without a widget.
    QRect m_place;
    bool m_visible = true;
    bool m_disabled = false;
    runtime::Text m_mark_text;
    int m_mouse_pointer = 0;
};

}
