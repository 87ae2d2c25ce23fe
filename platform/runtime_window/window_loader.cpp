/*
 * Loads windows from their designs and destroys them, keeping the loaded-window table and the live
 * widgets in step. Loading adds the window to the table, watches it for the desktop's close and
 * raises the created event before showing it. Destroying removes the window from the table at once
 * but deletes its widget only later.
 */
#include "platform/runtime_window/window_loader.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "platform/runtime_window/loaded_window.h"
#include "platform/runtime_window/program_data.h"

namespace runtime {

namespace {

// Turns the desktop's close of a window into its destruction.
class CloseWatcher : public QObject {
public:
    // Parented to the window, so it is deleted along with the window's widget.
    CloseWatcher(std::uint32_t window_id, QObject* window)
        : QObject(window)
        , m_window_id(window_id)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        // Ignoring the close stops Qt from closing the widget itself; destroy_window does the
        // hiding and the deferred deletion, and returning true consumes the event.
        event->ignore();
        destroy_window(m_window_id);
        return true;
    }

private:
    std::uint32_t m_window_id;
};

void show_centred(QWidget* widget)
{
    // With no primary screen, the window is shown where it already is.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect place(QPoint(0, 0), widget->size());
        place.moveCenter(screen->availableGeometry().center());
        widget->move(place.topLeft());
    }
    widget->show();
}

}

void load_start_window(std::uint32_t window_id)
{
    if (LoadedWindow* loaded = find_loaded_window(window_id)) {
        loaded->widget()->show();
        return;
    }
    WindowDesign const* design = find_window_design(window_id);
    if (!design)
        fail_runtime_error("载入启动窗口失败");

    LoadedWindow* window = add_loaded_window(std::make_unique<LoadedWindow>(*design));
    // A guarded pointer, so a widget deleted during the created handler reads as null here.
    QPointer<ui_kit::SkinnedWindow> widget = window->widget();
    new CloseWatcher(window_id, widget);
    window->enable_events();
    window->raise(k_window_unit_id, k_event_created, {});

    // The created handler may have destroyed the window.
    if (!widget || find_loaded_window(window_id) != window)
        return;
    if (design->centred)
        show_centred(widget);
    else
        widget->show();
}

void destroy_window(std::uint32_t window_id)
{
    // Taking the window out of the table first makes later property look-ups fail at once, even
    // though the widget lives on until deleteLater runs.
    std::unique_ptr<LoadedWindow> window = take_loaded_window(window_id);
    if (!window || !window->widget())
        return;
    // Later, not now: the call may come from a handler of one of its units.
    window->widget()->hide();
    window->widget()->deleteLater();
}

void destroy_all_windows()
{
    // The identifiers are read once, before the loop starts emptying the table.
    for (std::uint32_t id : loaded_window_ids()) {
        std::unique_ptr<LoadedWindow> window = take_loaded_window(id);
        delete window->widget();
    }
}

}
