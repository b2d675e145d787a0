/*
 * Starts the program: answers --help or --version, checks for a display, prepares Qt and the code
 * page, then loads the main window and runs the event loop. Early endings differ by exit code: 0
 * after an answered option or when the window did not stay loaded, 1 without a display, 2 for a
 * rejected code page setting.
 */
#include "build_settings.h"
#include "forms/form.h"
#include "main_window/form1.h"
#include "main_window/termination.h"
#include "main_window/toolbar.h"
#include "platform/code_page.h"
#include "platform/process_hardening.h"
#include "platform/qt_translations.h"
#include "platform/termination_request.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

void printUsage() {
    std::fputs("Usage: tainoslov [FILE]\n"
               "Encrypts and decrypts plain text with a key of your own, in a window;\n"
               "FILE, if it exists, opens into the source pane.\n"
               "\n"
               "The cipher is the light key-walk cipher kept so that texts enciphered by\n"
               "earlier versions still open. Anyone with a known piece of the plain text, or\n"
               "enough ciphertext, can recover the key stream: it keeps a text from a\n"
               "casual glance, not secrets a determined attacker wants.\n"
               "\n"
               "Keys of the main window:\n",
               stdout);
    for (const main_window::ToolbarButton& button : main_window::toolbar) {
        // A button without a status hint is described by the encrypt and decrypt tips, joined by a
        // slash. The rows come from the toolbar's own table, so a new button appears here by
        // itself.
        const QString meaning = button.statusHint.isEmpty()
                                    ? main_window::encryptTip.toString() + QStringLiteral(" / ") +
                                          main_window::decryptTip.toString()
                                    : button.statusHint.toString();
        std::printf("  %-14s %s\n", button.keys, qPrintable(meaning));
    }
    std::fputs("  Esc            as Ctrl+Q\n"
               "\n"
               "  --help         show this text and exit\n"
               "  --version      show the version and exit\n"
               "(a file of either name in the current folder is opened instead)\n",
               stdout);
}

// Only when nothing else is on the command line and no such file exists: a
// file named --help stays a file to open.
bool answeredAnOption(int argc, char** argv) {
    // With two or more arguments nothing is taken as an option; main joins them into one file
    // name.
    if (argc != 2 || QFileInfo::exists(QString::fromLocal8Bit(argv[1])))
        return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        printUsage();
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("tainoslov (%s) %d.%d.%d\n", build_settings::applicationTitle,
                    build_settings::versionMajor, build_settings::versionMinor,
                    build_settings::versionRevision);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Comes first, so that it covers everything the process later holds in memory.
    platform::makeProcessUndumpable();
    // Answered before the display check, so both options work on a console without a desktop.
    if (answeredAnOption(argc, argv))
        return 0;
    // One of the three is enough: QT_QPA_PLATFORM=offscreen passes without a display. QApplication
    // would end the process itself if it found no usable platform.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("tainoslov: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set); start it from a desktop session or under xvfb-run\n",
                   stderr);
        return 1;
    }
    // Before the first slow step: a logout during start-up still ends the program cleanly.
    platform::catchTerminationRequests();
    QApplication app(argc, argv);
    // Closing or hiding the last window does not end exec, so the program has to quit explicitly.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::installQtTranslations(app, "ru");
    if (const auto configured = platform::CodePage::configureFromEnvironment(); !configured) {
        std::fprintf(stderr, "tainoslov: %s\n", qPrintable(configured.failure().reason));
        return 2;
    }

    // Arguments left after Qt has taken its own options are joined by spaces, so an unquoted my
    // notes.txt arrives as one name; no arguments give an empty string. Declared after app, the
    // window is destroyed before it, as Qt requires of widgets.
    main_window::Form1 mainWindow(QApplication::arguments().mid(1).join(u' '));
    forms::Forms::Load(mainWindow);
    // Loading can end with the form not loaded; then there is nothing to show and the event loop
    // is never entered.
    if (!mainWindow.isLoaded())
        return 0;
    mainWindow.show();
    main_window::endOnTerminationRequest(mainWindow);
    return QApplication::exec();
}
