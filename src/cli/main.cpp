/*
 * Prepares the process and hands the arguments to cli::run, whose result becomes the exit status.
 * The three standard descriptors are wrapped in QFile objects that live in main, so they last as
 * long as the Console built on them. Settings from the environment are read once the Console
 * exists, because a bad one is reported through it and ends the run before any argument is looked
 * at.
 */
#include "cli/batch.h"
#include "platform/code_page.h"
#include "platform/process_hardening.h"

#include <QFile>
#include <QStringList>
#include <clocale>
#include <cstdio>
#include <unistd.h>

namespace {

// Unbuffered, so a write goes straight to the descriptor; DontCloseHandle leaves the descriptor
// open when the QFile is destroyed.
bool openStream(QFile& file, int descriptor, QIODevice::OpenMode mode) {
    return file.open(descriptor, mode | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
}

// A limit of the user's own for an input of unknown length, in bytes.
platform::Result<qint64> spoolLimitFromEnvironment() {
    const QByteArray value = qgetenv("TAINOSLOV_SPOOL_LIMIT");
    // An unset variable and an empty one both mean the default.
    if (value.isEmpty())
        return cli::defaultSpoolLimit;
    bool valid = false;
    const qint64 limit = value.toLongLong(&valid);
    // toLongLong clears valid for text that is not a number and for one beyond 64 bits. Zero
    // passes, and then the first byte of a spooled input already exceeds the limit.
    if (!valid || limit < 0) {
        return platform::Failure{QStringLiteral("TAINOSLOV_SPOOL_LIMIT=%1: нужно число байт")
                                     .arg(QString::fromLocal8Bit(value))};
    }
    return limit;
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
        // No Console exists yet, so this message goes through plain stdio.
        std::fputs("tainoslov-cli: стандартные потоки недоступны\n", stderr);
        return cli::exitSomeFailed;
    }
    cli::Console console{input,
                         output,
                         errors,
                         ::isatty(STDIN_FILENO) == 1,
                         ::isatty(STDERR_FILENO) == 1,
                         QStringLiteral(TAINOSLOV_WINDOW_PROGRAM),
                         ::isatty(STDOUT_FILENO) == 1};
    const platform::Result<qint64> limit = spoolLimitFromEnvironment();
    if (!limit) {
        cli::say(console, limit.failure().reason);
        return cli::exitWrongUsage;
    }
    console.spoolLimit = *limit;
    if (const auto configured = platform::CodePage::configureFromEnvironment(); !configured) {
        cli::say(console, configured.failure().reason);
        return cli::exitWrongUsage;
    }
    QStringList arguments;
    // Starts at 1 to leave out the program's name. decodeName is the inverse of the encodeName
    // used when files are opened.
    for (int index = 1; index < argc; ++index)
        arguments.append(QFile::decodeName(argv[index]));
    return cli::run(arguments, console);
}
