/*
 * Gives out window handles for widgets and looks them up by handle and role in a map that one
 * mutex guards. Handles grow by 4 from 0x10000 (0x10000, 0x10004, …) and are never handed out
 * twice.
 */
#include "platform/ui_kit/element_registry.h"

#include <map>
#include <mutex>

namespace ui_kit {

namespace {

struct Element {
    QWidget* widget = nullptr;
    ElementRole role = ElementRole::kit_element;
};

std::mutex g_mutex;
std::map<WindowHandle, Element> g_elements;
// Far from 0 and from small numbers, so that a unit or window identifier
// passed by mistake finds nothing.
WindowHandle g_next_handle = 0x10000;

}

WindowHandle register_element(QWidget* widget, ElementRole role)
{
    std::lock_guard lock(g_mutex);
    WindowHandle handle = g_next_handle;
    g_next_handle += 4;
    g_elements.emplace(handle, Element { widget, role });
    return handle;
}

void unregister_element(WindowHandle handle)
{
    std::lock_guard lock(g_mutex);
    g_elements.erase(handle);
}

QWidget* find_element(WindowHandle handle, ElementRole role)
{
    std::lock_guard lock(g_mutex);
    auto found = g_elements.find(handle);
    // A matching handle with the other role counts as not found, so a window handle never resolves
    // as a kit element.
    if (found == g_elements.end() || found->second.role != role)
        return nullptr;
    return found->second.widget;
}

}
