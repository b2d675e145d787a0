// A request from outside to end the program (SIGTERM or SIGHUP, as at logout)
// handled like a close of the main window, so that its settings are stored.
#pragma once

#include <functional>

class QObject;

namespace platform {

// The action runs on the user-interface thread, from the event loop.
void onTerminationRequest(QObject* context, std::function<void()> action);

} // namespace platform
