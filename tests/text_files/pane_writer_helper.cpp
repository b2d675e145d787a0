// Started by test_save_interrupted: writes a full pane to a path with
// text_files::WriteTextFile and stops partway, so that the test can kill it there.
//   pane_writer_helper <path> <bytes>
// Its own file size limit lets the first <bytes> of the text reach the disk; the
// next write raises SIGXFSZ, whose handler prints "stopped" and waits to be killed.
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "pane/text_pane.h"
#include "text_files/text_files.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void waitToBeKilled(int /*signal*/) {
    static const char stopped[] = "stopped\n";
    [[maybe_unused]] const ssize_t told = ::write(STDOUT_FILENO, stopped, sizeof stopped - 1);
    for (;;)
        ::pause();
}

bool stopAfter(rlim_t bytes) {
    struct sigaction action {};
    action.sa_handler = waitToBeKilled;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGXFSZ, &action, nullptr) != 0)
        return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// A different letter every few characters, so that a file cut anywhere differs
// from the whole text.
QString fullPane() {
    QString text;
    text.reserve(pane::TextPane::maxLength);
    for (int index = 0; index < pane::TextPane::maxLength; ++index)
        text.append(QChar(u'а' + index / 7 % 32));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: pane_writer_helper <path> <bytes before stopping>\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    forms::MessageBoxes::interceptForTests();
    forms::Form window;
    pane::TextPane pane(&window);
    pane.setText(fullPane());
    if (!stopAfter(rlim_t(std::strtoull(argv[2], nullptr, 10))))
        return 1;
    text_files::WriteTextFile(window, pane, QString::fromLocal8Bit(argv[1]));
    std::puts("finished");
    return 3;
}
