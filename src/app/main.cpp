#include "forms/form.h"
#include "main_window/form1.h"
#include "platform/code_page.h"
#include "platform/process_hardening.h"
#include "platform/qt_translations.h"
#include "platform/termination_request.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    platform::makeProcessUndumpable();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("tainoslov: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set); start it from a desktop session or under xvfb-run\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::installQtTranslations(app, "ru");
    if (const auto error = platform::CodePage::configureFromEnvironment()) {
        std::fprintf(stderr, "tainoslov: %s\n", qPrintable(*error));
        return 2;
    }

    main_window::Form1 mainWindow(QApplication::arguments().mid(1).join(u' '));
    forms::Forms::Load(mainWindow);
    if (!mainWindow.IsLoaded())
        return 0;
    mainWindow.show();
    platform::onTerminationRequest(
        &mainWindow, [&mainWindow] { forms::Forms::Unload(mainWindow, forms::UnloadByCloseBox); });
    return QApplication::exec();
}
