#include "platform/runtime_window/window_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace runtime {

// Works out which thread is the window's thread and carries work to it, either waiting for it to
// run or not.
bool on_window_thread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

void run_on_window_thread(std::function<void()> const& work)
{
    if (on_window_thread()) {
        work();
        return;
    }
    // Capturing `work` by reference holds because the blocking call does not return until the
    // lambda has run.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void post_to_window_thread(std::function<void()> work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // Queued even when called on the window's thread, so the work never runs inside the caller's
    // own call.
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

}
