#include "cli/key_source.h"

#include "build_settings.h"
#include "platform/code_page.h"
#include "settings/stored_key.h"

#include <QFile>
#include <QFileInfo>
#include <termios.h>
#include <unistd.h>

namespace cli {

using platform::Failure;
using platform::Result;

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

} // namespace

Result<QByteArray> keyFileBytes(const QString& path, Console& console) {
    if (path == standardStream)
        return lineFromInput(console);
    if (QFileInfo(path).isDir())
        return Failure{QStringLiteral("файл ключа «%1» — это папка").arg(path)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Failure{
            QStringLiteral("не удалось открыть файл ключа «%1»: %2").arg(path, file.errorString())};
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return Failure{QStringLiteral("не удалось прочитать файл ключа «%1»: %2")
                           .arg(path, file.errorString())};
    }
    return bytes;
}

namespace {

// A terminal sends what the user types in its own encoding; files and pipes
// hold the key as the window's files hold text, in the code page.
QString keyText(const QByteArray& bytes, bool typed) {
    return typed ? QString::fromLocal8Bit(bytes) : platform::CodePage::active().decode(bytes);
}

Result<QString> keyFromFile(const QString& path, Console& console) {
    const Result<QByteArray> bytes = keyFileBytes(path, console);
    if (!bytes)
        return bytes.failure();
    const QByteArray key = withoutLineEnd(*bytes);
    if (key.isEmpty()) {
        return Failure{path == standardStream ? QStringLiteral("ключ со стандартного ввода пуст")
                                              : QStringLiteral("ключ в файле «%1» пуст").arg(path)};
    }
    return keyText(key, path == standardStream && console.inputIsTerminal);
}

Result<QString> keyInForceInTheWindow(Console& console) {
    const settings::StoredKey stored = settings::readStoredKey(
        settings::HKEY_CURRENT_USER, settings::keyRegPathFor(console.windowProgramName));
    if (stored.unreadable) {
        return Failure{QStringLiteral(
            "сохранённый ключ не удалось прочитать: он защищён другим главным ключом, или данные "
            "повреждены; укажите ключ в --key-file")};
    }
    if (stored.text.isEmpty())
        return QString::fromUtf8(build_settings::DefaultKey);
    return stored.text;
}

} // namespace

Result<QString> obtainKey(const Request& request, Console& console) {
    if (request.keyFile)
        return keyFromFile(*request.keyFile, console);
    return keyInForceInTheWindow(console);
}

} // namespace cli
