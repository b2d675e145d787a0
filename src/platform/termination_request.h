// A request from outside to end the program (SIGTERM or SIGHUP, as at logout)
// handled like a close of the main window, so that its settings are stored.
#pragma once

#include <functional>

class QObject;

namespace platform {

// From here on a request no longer kills the program: it waits for the action
// that onTerminationRequest gives, so that one made during a slow start is kept.
void catchTerminationRequests();

// The action runs on the user-interface thread, from the event loop, also for a
// request caught before it was given.
void onTerminationRequest(QObject* context, std::function<void()> action);

} // namespace platform
