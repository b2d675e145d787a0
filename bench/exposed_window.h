// Waits for the window system to show a window, so that what a benchmark then
// measures includes painting into it.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

// False when the window system never exposes it.
inline bool processEventsUntilExposed(const QWidget& window) {
    const QDeadlineTimer deadline(10000);
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
