#include "support/offscreen_application.h"

#include <QApplication>
#include <QtGlobal>

// Qt's font database keeps fontconfig's patterns until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace fuzz {

// The fuzzer's own arguments are kept from Qt, which would take some of them for
// its own options. The application is never destroyed: at exit Qt's own statics
// may already be gone.
void startOffscreenApplication(const char* programName) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argumentCount = 1;
    static char* arguments[] = {const_cast<char*>(programName), nullptr};
    auto* application = new QApplication(argumentCount, arguments);
    application->setQuitOnLastWindowClosed(false);
}

} // namespace fuzz
