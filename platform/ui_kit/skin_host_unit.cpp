/*
 * Keeps the skin host's properties and passes two of them on to its window. A written window skin
 * is decoded and its first image handed to the window, and a written drag mode goes to the
 * window's drag logic. The caption-button skin, the title and the edge-resizing flag are only
 * stored and read back.
 */
#include "platform/ui_kit/skin_host_unit.h"

#include "platform/ui_kit/skin.h"
#include "platform/ui_kit/skinned_window.h"

namespace ui_kit {

SkinHostUnit::SkinHostUnit(SkinnedWindow* window)
    : QObject(window)
    , Unit(UnitKind::skin_host, nullptr, ElementRole::kit_element)
    , m_window(window)
{
}

runtime::UnitValue SkinHostUnit::read_own_property(int index) const
{
    switch (index) {
    case k_window_skin:
        return m_window_skin;
    case k_caption_button_skin:
        return m_caption_button_skin;
    case k_skin_title:
        return m_title;
    case k_edge_resizing:
        return m_edge_resizing ? 1 : 0;
    case k_drag_mode:
        return m_drag_mode;
    default:
        return {};
    }
}

void SkinHostUnit::write_own_property(int index, runtime::UnitValue const& value)
{
    switch (index) {
    case k_window_skin: {
        m_window_skin = value.to_bytes();
        auto skin = decode_skin(m_window_skin);
        // A skin that fails to decode, or holds no image, gives the window a null image, so the
        // window draws its plain surface.
        m_window->set_skin_image(skin && !skin->images.empty() ? skin->images[0] : QImage());
        break;
    }
    case k_caption_button_skin:
        m_caption_button_skin = value.to_bytes();
        break;
    case k_skin_title:
        m_title = value.to_text();
        break;
    case k_edge_resizing:
        m_edge_resizing = value.to_int() != 0;
        break;
    case k_drag_mode:
        m_drag_mode = value.to_int();
        m_window->set_drag_mode(m_drag_mode);
        break;
    default:
        break;
    }
}

}
