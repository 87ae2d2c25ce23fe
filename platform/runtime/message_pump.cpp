/*
 * Checks both the application object and this thread's dispatcher before processing, and returns
 * without processing when either is absent.
 */
#include "platform/runtime/message_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace runtime {

void pump_pending_messages()
{
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance(QThread::currentThread()))
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}
