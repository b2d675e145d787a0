// The command line program run as the tests need it: in this process over
// buffers, as a script starts it, and on a pseudo-terminal as a user does.
#pragma once

#include "cipher/apply_cipher.h"
#include "cli/batch.h"
#include "platform/code_page.h"
#include "platform/executable_name.h"
#include "process_run.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cli_runs {

// Every code from 1 to 255, then lone CR and LF between letters.
inline QByteArray everyCode() {
    QByteArray bytes;
    for (int code = 1; code < 256; ++code)
        bytes.append(char(code));
    return bytes + QByteArray("a\rb\nc\r\r\n\n");
}

inline QByteArray ansi(const QString& text) {
    return platform::CodePage::active().encode(text);
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Readable by its owner alone, as a key file should be.
inline void writeKeyFile(const QString& path, const QByteArray& bytes) {
    writeFile(path, bytes);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
}

inline QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline QByteArray cipheredBytes(const QByteArray& bytes, const QString& key) {
    bool running = true;
    cipher::CipherHooks hooks;
    hooks.processEvents = [] {};
    return ansi(
        cipher::ApplyCipher(platform::CodePage::active().decode(bytes), key, running, hooks));
}

// The program run in this process, its streams in buffers.
struct Run {
    int status = -1;
    QByteArray output;
    QString errors;
};

inline Run runCli(const QStringList& arguments, const QByteArray& input = {},
                  bool errorsIsTerminal = false) {
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    cli::Console console{in, out, err, false, errorsIsTerminal, platform::executableName()};
    Run run;
    run.status = cli::run(arguments, console);
    run.output = out.data();
    run.errors = QString::fromUtf8(err.data());
    return run;
}

// The installed program as a script starts it.
inline Run runProgram(const QStringList& arguments, const QByteArray& input = {},
                      const QString& outputFile = {}) {
    QProcess program;
    if (!outputFile.isEmpty())
        program.setStandardOutputFile(outputFile);
    const test_support::ProcessRun run =
        test_support::runProcess(program, QStringLiteral(TAINOSLOV_CLI), arguments, input);
    return {run.status, run.output, QString::fromUtf8(run.errors)};
}

// What a terminal showed while the user typed into it, and the program's end.
struct TerminalRun {
    int status = -1;
    QByteArray shown;
    QByteArray output;
};

// Reads what the terminal shows until it holds expected, or until the program
// has closed it when expected is empty.
inline bool readTerminal(int terminal, QByteArray& shown, const QByteArray& expected) {
    while (expected.isEmpty() || !shown.contains(expected)) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0)
            return false;
        char buffer[256];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            return expected.isEmpty();
        shown.append(buffer, got);
    }
    return true;
}

inline QList<QByteArray> programWords(const QStringList& arguments) {
    QList<QByteArray> words{QByteArrayLiteral(TAINOSLOV_CLI)};
    for (const QString& argument : arguments)
        words.append(QFile::encodeName(argument));
    return words;
}

// Points into words, which must outlive it.
inline std::vector<char*> argvOf(QList<QByteArray>& words) {
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// Starts the program with its streams as actions set them, which it then
// destroys: 0 when it started, as posix_spawn says.
inline int spawnProgram(pid_t& child, const QStringList& arguments,
                        posix_spawn_file_actions_t& actions) {
    QList<QByteArray> words = programWords(arguments);
    std::vector<char*> argv = argvOf(words);
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// Which of the program's outputs goes to the terminal besides standard error.
enum class TerminalOutput { none, standardOutput, namedByItsPath };

struct TerminalSetup {
    // Typed once the prompt «Ключ: » is shown; empty: no prompt is waited for.
    QByteArray typed;
    TerminalOutput output = TerminalOutput::none;
    // Runs with the child's id once the prompt is shown, before anything is typed.
    std::function<void(pid_t)> atPrompt;
};

// The program with a terminal as its standard input and error, as a user starts
// it.
inline TerminalRun runOnATerminal(QStringList arguments, const TerminalSetup& setup) {
    TerminalRun run;
    int terminal = -1;
    int side = -1;
    int output[2] = {-1, -1};
    char sideName[256] = {};
    if (::openpty(&terminal, &side, sideName, nullptr, nullptr) != 0 || ::pipe(output) != 0)
        return run;
    if (setup.output == TerminalOutput::namedByItsPath)
        arguments << QStringLiteral("--output") << QFile::decodeName(sideName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, side, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, side, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(
        &actions, setup.output == TerminalOutput::standardOutput ? side : output[1], STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = spawnProgram(child, arguments, actions);
    ::close(side);
    ::close(output[1]);
    const bool prompted = setup.typed.isEmpty() ||
                          readTerminal(terminal, run.shown, QStringLiteral("Ключ: ").toUtf8());
    if (spawned == 0 && prompted) {
        if (setup.atPrompt)
            setup.atPrompt(child);
        [[maybe_unused]] const ssize_t sent =
            ::write(terminal, setup.typed.constData(), setup.typed.size());
        readTerminal(terminal, run.shown, {});
        QFile result;
        if (result.open(output[0], QIODevice::ReadOnly))
            run.output = result.readAll();
    }
    int status = 0;
    if (spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    ::close(output[0]);
    ::close(terminal);
    return run;
}

} // namespace cli_runs
