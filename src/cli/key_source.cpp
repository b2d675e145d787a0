#include "cli/key_source.h"

#include "build_settings.h"
#include "platform/code_page.h"
#include "settings/stored_key.h"

#include <QFile>
#include <QFileInfo>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

// Keeps what is typed off the screen until it goes out of scope.
class EchoOff {
public:
    EchoOff() {
        if (::tcgetattr(STDIN_FILENO, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

QByteArray withoutLineEnd(QByteArray bytes) {
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    else if (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes;
}

QByteArray lineFromInput(Console& console) {
    if (!console.inputIsTerminal)
        return console.input.readLine();
    QByteArray line;
    {
        // Off before the prompt, so that nothing typed after it shows.
        const EchoOff hidden;
        writeAll(console.errors, QStringLiteral("Ключ: ").toUtf8());
        line = console.input.readLine();
    }
    // The user's Enter was not echoed either.
    writeAll(console.errors, "\n");
    return line;
}

std::optional<QByteArray> keyFileBytes(const QString& path, Console& console, QString* failure) {
    if (path == standardStream)
        return lineFromInput(console);
    if (QFileInfo(path).isDir()) {
        *failure = QStringLiteral("файл ключа «%1» — это папка").arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *failure =
            QStringLiteral("не удалось открыть файл ключа «%1»: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *failure = QStringLiteral("не удалось прочитать файл ключа «%1»: %2")
                       .arg(path, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

// A terminal sends what the user types in its own encoding; files and pipes
// hold the key as the window's files hold text, in the code page.
QString keyText(const QByteArray& bytes, bool typed) {
    return typed ? QString::fromLocal8Bit(bytes) : platform::CodePage::active().decode(bytes);
}

std::optional<QString> keyFromFile(const QString& path, Console& console, QString* failure) {
    const std::optional<QByteArray> bytes = keyFileBytes(path, console, failure);
    if (!bytes)
        return std::nullopt;
    const QByteArray key = withoutLineEnd(*bytes);
    if (key.isEmpty()) {
        *failure = path == standardStream ? QStringLiteral("ключ со стандартного ввода пуст")
                                          : QStringLiteral("ключ в файле «%1» пуст").arg(path);
        return std::nullopt;
    }
    return keyText(key, path == standardStream && console.inputIsTerminal);
}

std::optional<QString> keyInForceInTheWindow(Console& console, QString* failure) {
    const settings::StoredKey stored = settings::readStoredKey(
        settings::HKEY_CURRENT_USER, settings::keyRegPathFor(console.windowProgramName));
    if (stored.unreadable) {
        *failure = QStringLiteral(
            "сохранённый ключ не удалось прочитать: он защищён другим главным ключом, или данные "
            "повреждены; укажите ключ в --key-file");
        return std::nullopt;
    }
    if (stored.text.isEmpty())
        return QString::fromUtf8(build_settings::DefaultKey);
    return stored.text;
}

} // namespace

std::optional<QString> obtainKey(const Request& request, Console& console, QString* failure) {
    if (request.keyFile)
        return keyFromFile(*request.keyFile, console, failure);
    return keyInForceInTheWindow(console, failure);
}

} // namespace cli
