#pragma once

// The kit's window handles: a number for each of the kit's widgets, valid for
// as long as the widget lives. Handles are never reused within a run, so a
// stale handle finds nothing. Registration and look-ups are safe on any
// thread; the widget a look-up returns may only be used on the window's
// thread.

#include <cstdint>

class QWidget;

namespace ui_kit {

// A window handle; 0 is no handle.
using WindowHandle = std::uintptr_t;

enum class ElementRole {
    window,      // a top-level window
    kit_element, // a unit of the kit drawn in a window: it may be made transparent to the mouse
};

WindowHandle register_element(QWidget* widget, ElementRole role);
void unregister_element(WindowHandle handle);

// The widget of a live handle with that role, or null.
QWidget* find_element(WindowHandle handle, ElementRole role);

}
