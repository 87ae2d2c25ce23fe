/*
 * Switches a kit element's mouse transparency from any thread, applying it on the window's thread.
 */
#include "platform/ui_kit/mouse_pass_through.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

namespace ui_kit {

bool set_mouse_pass_through(WindowHandle element, int mode)
{
    // This check on the caller's thread decides the result. True means only that the element was
    // live at the call; the later change is skipped if it is gone by then.
    if (!find_element(element, ElementRole::kit_element))
        return false;
    // Looked up again on the window's thread: the element may be gone by then.
    auto apply = [element, mode] {
        if (QWidget* widget = find_element(element, ElementRole::kit_element))
            widget->setAttribute(Qt::WA_TransparentForMouseEvents, mode == k_mouse_passes_through);
    };
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        apply();
    else
        QMetaObject::invokeMethod(application, apply, Qt::QueuedConnection);
    return true;
}

}
