#pragma once

// Letting the mouse pass through a unit of the kit.

#include "platform/ui_kit/element_registry.h"

namespace ui_kit {

// The mode with which an element lets the mouse pass through.
constexpr int k_mouse_passes_through = 1;

// With mode k_mouse_passes_through (1) the element never takes the mouse: a
// press, a move or a release over it goes to what lies beneath (another
// unit, or the window's surface, which drags the window in drag mode 4). Any
// other mode lets it take the mouse again. Callable from any thread; the change is applied on the
// window's thread (at once when called there, else when that thread next
// dispatches its events). Nothing happens, and the result is false, for a
// handle that is no live element of the kit (a window handle included).
bool set_mouse_pass_through(WindowHandle element, int mode);

}
