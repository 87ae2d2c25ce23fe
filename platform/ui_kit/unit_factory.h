#pragma once

// Creating units on a window.

#include "platform/ui_kit/unit.h"

namespace ui_kit {

class SkinnedWindow;

// A new unit of the kind on the window, which owns it; at the top left, with
// the kind's defaults. Null for UnitKind::window (a window is created on its
// own, as a SkinnedWindow). Window's thread only.
Unit* create_unit(UnitKind kind, SkinnedWindow* window);

}
