/*
 * Maps each unit kind to the class that implements it, with the window as Qt parent so that the
 * window owns the new unit. Both button kinds share one class, which is given the kind to tell
 * them apart.
 */
#include "platform/ui_kit/unit_factory.h"

#include "platform/ui_kit/button_unit.h"
#include "platform/ui_kit/label_unit.h"
#include "platform/ui_kit/picture_box_unit.h"
#include "platform/ui_kit/progress_bar_unit.h"
#include "platform/ui_kit/skin_host_unit.h"
#include "platform/ui_kit/skinned_window.h"
#include "platform/ui_kit/timer_unit.h"

namespace ui_kit {

Unit* create_unit(UnitKind kind, SkinnedWindow* window)
{
    switch (kind) {
    case UnitKind::label:
        return new LabelUnit(window);
    case UnitKind::picture_box:
        return new PictureBoxUnit(window);
    case UnitKind::button:
    case UnitKind::toggle_button:
        return new ButtonUnit(kind, window);
    case UnitKind::progress_bar:
        return new ProgressBarUnit(window);
    case UnitKind::skin_host:
        return new SkinHostUnit(window);
    case UnitKind::timer:
        return new TimerUnit(window);
    case UnitKind::window:
        return nullptr;
    }
    // Reached only for a value outside the enumeration.
    return nullptr;
}

}
