/*
 * Handles the events already waiting and returns without waiting for more.
 */
#include "platform/pending_events.h"

#include <QCoreApplication>

namespace platform {

void processPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace platform
