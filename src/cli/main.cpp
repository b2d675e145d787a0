#include "cli/batch.h"
#include "platform/code_page.h"
#include "platform/process_hardening.h"

#include <QFile>
#include <QStringList>
#include <clocale>
#include <cstdio>
#include <unistd.h>

namespace {

bool openStream(QFile& file, int descriptor, QIODevice::OpenMode mode) {
    return file.open(descriptor, mode | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
}

} // namespace

int main(int argc, char** argv) {
    // The key is held in memory; a core dump would write it to disk.
    platform::makeProcessUndumpable();
    // The system's reasons for a failure in the user's language.
    std::setlocale(LC_ALL, "");
    QFile input;
    QFile output;
    QFile errors;
    if (!openStream(input, STDIN_FILENO, QIODevice::ReadOnly) ||
        !openStream(output, STDOUT_FILENO, QIODevice::WriteOnly) ||
        !openStream(errors, STDERR_FILENO, QIODevice::WriteOnly)) {
        std::fputs("tainoslov-cli: стандартные потоки недоступны\n", stderr);
        return cli::exitSomeFailed;
    }
    cli::Console console{input,
                         output,
                         errors,
                         ::isatty(STDIN_FILENO) == 1,
                         ::isatty(STDERR_FILENO) == 1,
                         QStringLiteral(TAINOSLOV_WINDOW_PROGRAM)};
    if (const auto configured = platform::CodePage::configureFromEnvironment(); !configured) {
        cli::say(console, configured.failure().reason);
        return cli::exitWrongUsage;
    }
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QFile::decodeName(argv[index]));
    return cli::run(arguments, console);
}
