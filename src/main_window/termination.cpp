#include "main_window/termination.h"

#include "main_window/form1.h"
#include "platform/termination_request.h"

#include <QTimer>

namespace main_window {

namespace {

void closeEvenDuringARun(Form1& window) {
    forms::Forms::Unload(window, forms::unloadByCloseBox);
    // The close only stopped a run: once its handler has given up, close again.
    if (window.isLoaded())
        QTimer::singleShot(0, &window, [&window] { closeEvenDuringARun(window); });
}

} // namespace

void endOnTerminationRequest(Form1& window) {
    platform::onTerminationRequest(&window, [&window] { closeEvenDuringARun(window); });
}

} // namespace main_window
