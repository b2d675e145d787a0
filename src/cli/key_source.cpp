#include "cli/key_source.h"

#include "build_settings.h"
#include "cli/key_codes.h"
#include "platform/code_page.h"
#include "platform/private_files.h"
#include "settings/stored_key.h"

#include <QFile>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

using platform::Failure;
using platform::Result;
using platform::SecretBytes;

namespace {

// So that K + 2 still fits the cipher's 16 bits.
constexpr qsizetype longestKey = 32765;
// The longest key with CR LF after it, every character three bytes of UTF-8:
// a single-byte code page has no character beyond the basic plane.
constexpr qsizetype longestKeyBytes = longestKey * 3 + 2;

// What the terminal was before the prompt, for the signal handler to put back.
termios echoingTerminal{};
constexpr std::array endingSignals{SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, endingSignals.size()> handlersBefore{};

std::size_t slotOf(int signal) {
    std::size_t slot = 0;
    while (endingSignals[slot] != signal)
        ++slot;
    return slot;
}

// Gives the user back a terminal that echoes, then lets the signal end the
// program as it would have without us.
void restoreEchoAndResend(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoingTerminal);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, "\n", 1);
    ::sigaction(signal, &handlersBefore[slotOf(signal)], nullptr);
    ::raise(signal);
}

// Keeps what is typed off the screen until it goes out of scope, and until the
// program ends by a signal meanwhile.
class EchoOff {
public:
    EchoOff() {
        if (::tcgetattr(STDIN_FILENO, &echoingTerminal) != 0)
            return;
        interceptEndingSignals();
        termios quiet = echoingTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoingTerminal);
        for (std::size_t slot = 0; slot < endingSignals.size(); ++slot) {
            if (intercepted_[slot])
                ::sigaction(endingSignals[slot], &handlersBefore[slot], nullptr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    // A signal the caller ignores (nohup) stays ignored.
    void interceptEndingSignals() {
        struct sigaction restoring {};
        restoring.sa_handler = restoreEchoAndResend;
        sigemptyset(&restoring.sa_mask);
        for (const int signal : endingSignals)
            sigaddset(&restoring.sa_mask, signal);
        for (std::size_t slot = 0; slot < endingSignals.size(); ++slot) {
            ::sigaction(endingSignals[slot], nullptr, &handlersBefore[slot]);
            if (handlersBefore[slot].sa_handler == SIG_IGN)
                continue;
            intercepted_[slot] = ::sigaction(endingSignals[slot], &restoring, nullptr) == 0;
        }
    }

    bool active_ = false;
    std::array<bool, endingSignals.size()> intercepted_{};
};

QString keyName(const QString& path) {
    return path == standardStream ? QStringLiteral("ключ со стандартного ввода")
                                  : QStringLiteral("ключ в файле «%1»").arg(path);
}

Failure tooLong(const QString& path) {
    return Failure{QStringLiteral("%1 длиннее %2 знаков, а ключ длиннее быть не может")
                       .arg(keyName(path))
                       .arg(longestKey)};
}

// One line, read byte by byte straight into wiped memory, so that nothing of
// the key waits in a buffer of the device's.
SecretBytes lineFrom(QIODevice& input) {
    SecretBytes line(longestKeyBytes + 1);
    char byte = 0;
    while (!line.isFull() && input.read(&byte, 1) == 1) {
        line.append(static_cast<std::uint8_t>(byte));
        if (byte == '\n')
            break;
    }
    platform::wipe(&byte, sizeof byte);
    return line;
}

SecretBytes lineFromInput(Console& console) {
    if (!console.inputIsTerminal)
        return lineFrom(console.input);
    SecretBytes line(0);
    {
        // Off before the prompt, so that nothing typed after it shows.
        const EchoOff hidden;
        writeAll(console.errors, QStringLiteral("Ключ: ").toUtf8());
        line = lineFrom(console.input);
    }
    // The user's Enter was not echoed either.
    writeAll(console.errors, "\n");
    return line;
}

// As ssh warns of a private key that others may read; the run goes on.
void warnIfOthersMayRead(const QString& path, const struct stat& file, Console& console) {
    if (!S_ISREG(file.st_mode) || (file.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return;
    say(console,
        QStringLiteral("предупреждение: файл ключа «%1» могут читать другие "
                       "пользователи (права %2); оставьте его только себе: chmod 600 %3")
            .arg(path, QString::number(file.st_mode & 07777, 8).rightJustified(4, u'0'), path));
}

// At most one byte more than the longest key file: a key file that never ends
// (a device, a pipe) is told from a key, and never read whole.
Result<SecretBytes> bytesOfFile(const QString& path, Console& console) {
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return Failure{
            QStringLiteral("не удалось открыть файл ключа «%1»: %2").arg(path, systemReason())};
    }
    struct stat file {};
    if (::fstat(descriptor, &file) == 0 && S_ISDIR(file.st_mode)) {
        ::close(descriptor);
        return Failure{QStringLiteral("файл ключа «%1» — это папка").arg(path)};
    }
    warnIfOthersMayRead(path, file, console);
    SecretBytes bytes(longestKeyBytes + 1);
    ssize_t got = 0;
    do {
        got = ::read(descriptor, bytes.data() + bytes.size(),
                     std::size_t(bytes.capacity() - bytes.size()));
        if (got > 0)
            bytes.resize(bytes.size() + got);
    } while ((got > 0 && !bytes.isFull()) || (got < 0 && errno == EINTR));
    const QString reason = got < 0 ? systemReason() : QString();
    ::close(descriptor);
    if (got < 0) {
        return Failure{
            QStringLiteral("не удалось прочитать файл ключа «%1»: %2").arg(path, reason)};
    }
    return bytes;
}

void dropLineEnd(SecretBytes& bytes) {
    const QByteArrayView text = bytes.view();
    if (text.endsWith("\r\n"))
        bytes.resize(bytes.size() - 2);
    else if (text.endsWith('\n'))
        bytes.resize(bytes.size() - 1);
}

// Read only: the command line creates, moves and repairs nothing in the
// window's folders, and never ciphers with the default key in place of a
// stored key it cannot read.
Result<SecretBytes> keyInForceInTheWindow(Console& console) {
    platform::keepSettingsFoldersUnchanged();
    settings::StoredKey stored = settings::readStoredKey(
        settings::HKEY_CURRENT_USER, settings::keyRegPathFor(console.windowProgramName));
    if (stored.unreadable) {
        return Failure{QStringLiteral("сохранённый ключ не удалось прочитать: %1; укажите ключ в "
                                      "--key-file")
                           .arg(*stored.unreadable)};
    }
    const platform::CodePage& page = platform::CodePage::active();
    if (stored.text.isEmpty())
        return keyCodesOf(QString::fromUtf8(build_settings::DefaultKey), page);
    SecretBytes codes = keyCodesOf(stored.text, page);
    platform::wipe(stored.text);
    return codes;
}

} // namespace

Result<SecretBytes> keyFileBytes(const QString& path, Console& console) {
    if (path == standardStream)
        return lineFromInput(console);
    return bytesOfFile(path, console);
}

Failure emptyKey(const QString& path) {
    return Failure{keyName(path) + QStringLiteral(" пуст")};
}

Result<SecretBytes> keyCodesOfFile(const QString& path, SecretBytes bytes) {
    if (bytes.isFull())
        return tooLong(path);
    dropLineEnd(bytes);
    if (bytes.size() == 0)
        return emptyKey(path);
    Result<SecretBytes> codes = keyCodesOf(bytes.view(), platform::CodePage::active());
    if (!codes)
        return Failure{keyName(path) + QStringLiteral(": ") + codes.failure().reason};
    if (codes->size() > longestKey)
        return tooLong(path);
    return codes;
}

Result<SecretBytes> obtainKey(const Request& request, Console& console) {
    if (!request.keyFile)
        return keyInForceInTheWindow(console);
    Result<SecretBytes> bytes = keyFileBytes(*request.keyFile, console);
    if (!bytes)
        return bytes.failure();
    return keyCodesOfFile(*request.keyFile, std::move(*bytes));
}

} // namespace cli
