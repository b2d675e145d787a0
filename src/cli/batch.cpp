#include "cli/batch.h"

#include "build_settings.h"
#include "cipher/apply_cipher_to_codes.h"
#include "cli/key_source.h"
#include "cli/openpgp_run.h"
#include "cli/progress_line.h"
#include "platform/code_page.h"
#include "platform/whole_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <sys/stat.h>

namespace cli {

namespace {

// The most characters a pane of the window holds.
constexpr qsizetype windowPaneLimit = 65500;

QString inputName(const QString& path) {
    return path == standardStream ? QStringLiteral("стандартный ввод")
                                  : QStringLiteral("«%1»").arg(path);
}

bool sameFile(const QString& first, const QString& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

class Batch {
public:
    Batch(const Request& request, Console& console, const QString& key, OpenPgpInputs openPgp)
        : request_(request), console_(console), keyCodes_(platform::CodePage::active().encode(key)),
          openPgp_(std::move(openPgp)), progress_(console, request.inputs.size()) {}

    int run() {
        if (request_.outputDir && !QDir().mkpath(*request_.outputDir)) {
            fail(QStringLiteral("не удалось создать папку «%1»").arg(*request_.outputDir));
            return exitSomeFailed;
        }
        bool allDone = true;
        for (const QString& input : request_.inputs) {
            progress_.startWith(input);
            allDone = cipherOne(input, outputFor(input)) && allDone;
        }
        progress_.clear();
        return allDone ? exitDone : exitSomeFailed;
    }

private:
    QString outputFor(const QString& input) const {
        if (!request_.outputDir)
            return request_.output;
        return QDir(*request_.outputDir).filePath(QFileInfo(input).fileName());
    }

    bool cipherOne(const QString& input, const QString& output) {
        if (input != standardStream && QFileInfo(input).isDir())
            return fail(QStringLiteral("«%1» — это папка, а не файл").arg(input));
        if (output != standardStream && !mayWrite(input, output))
            return false;
        std::optional<QByteArray> bytes = read(input);
        if (bytes && openPgp_.takes(*bytes))
            return writeOpenPgp(output, input, *bytes);
        if (!bytes || !acceptable(input, *bytes))
            return false;
        return write(output, input, cipher(input, std::move(*bytes)));
    }

    bool mayWrite(const QString& input, const QString& output) {
        if (input != standardStream && sameFile(input, output)) {
            return fail(
                QStringLiteral("выход «%1» — тот же файл, что и вход «%2»").arg(output, input));
        }
        const QString absolute = QFileInfo(output).absoluteFilePath();
        if (const auto earlier = writtenFrom_.constFind(absolute); earlier != writtenFrom_.cend()) {
            return fail(QStringLiteral("«%1»: в «%2» уже записан результат для «%3»")
                            .arg(input, output, *earlier));
        }
        if (!request_.force && QFileInfo::exists(output)) {
            return fail(
                QStringLiteral("«%1» уже есть; чтобы заменить его, укажите --force").arg(output));
        }
        return true;
    }

    std::optional<QByteArray> read(const QString& input) {
        if (input == standardStream)
            return console_.input.readAll();
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("не удалось открыть «%1»: %2").arg(input, file.errorString()));
            return std::nullopt;
        }
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            fail(QStringLiteral("не удалось прочитать «%1»: %2").arg(input, file.errorString()));
            return std::nullopt;
        }
        return bytes;
    }

    // Code 0 becomes the key's character, and nothing brings it back.
    bool acceptable(const QString& input, const QByteArray& bytes) {
        const qsizetype nuls = bytes.count('\0');
        if (nuls == 0 || request_.allowNul)
            return true;
        return fail(QStringLiteral("%1: знаков с кодом 0 — %2; шифр заменит их знаками ключа, и "
                                   "дешифрование их не вернёт. Чтобы всё же обработать текст, "
                                   "укажите --allow-nul")
                        .arg(inputName(input), QString::number(nuls)));
    }

    // The file's bytes are the text's codes already, so they go through the
    // cipher as they are.
    QByteArray cipher(const QString& input, QByteArray bytes) {
        if (bytes.size() > windowPaneLimit) {
            warn(QStringLiteral("предупреждение: %1: в тексте %2 знаков, больше %3; окно "
                                "программы такой текст не откроет")
                     .arg(inputName(input), QString::number(bytes.size()),
                          QString::number(windowPaneLimit)));
        }
        return cipher::applyCipherToCodes(std::move(bytes), keyCodes_);
    }

    // Nothing is written for a message that fails its check.
    bool writeOpenPgp(const QString& output, const QString& input, const QByteArray& bytes) {
        const platform::Result<QByteArray> result = openPgp_.transform(bytes);
        if (!result)
            return fail(QStringLiteral("%1: %2").arg(inputName(input), result.failure().reason));
        return write(output, input, *result);
    }

    bool write(const QString& output, const QString& input, const QByteArray& bytes) {
        if (output == standardStream) {
            if (!writeAll(console_.output, bytes)) {
                return fail(QStringLiteral("не удалось записать на стандартный вывод: %1")
                                .arg(console_.output.errorString()));
            }
            return true;
        }
        if (const platform::Result<> written = platform::writeWhole(output, bytes); !written) {
            return fail(QStringLiteral("не удалось записать «%1»: %2")
                            .arg(output, written.failure().reason));
        }
        writtenFrom_.insert(QFileInfo(output).absoluteFilePath(), input);
        return true;
    }

    bool fail(const QString& message) {
        warn(message);
        return false;
    }

    void warn(const QString& message) {
        progress_.clear();
        say(console_, message);
        progress_.redraw();
    }

    const Request& request_;
    Console& console_;
    const QByteArray keyCodes_;
    const OpenPgpInputs openPgp_;
    ProgressLine progress_;
    QHash<QString, QString> writtenFrom_;
};

QString versionText() {
    return QStringLiteral("tainoslov-cli %1.%2.%3\n")
        .arg(build_settings::versionMajor)
        .arg(build_settings::versionMinor)
        .arg(build_settings::versionRevision);
}

} // namespace

int run(const QStringList& arguments, Console& console) {
    const platform::Result<Request> request = parseCommandLine(arguments);
    if (!request) {
        say(console, request.failure().reason);
        writeAll(console.errors, QStringLiteral("Подробнее: tainoslov-cli --help\n").toUtf8());
        return exitWrongUsage;
    }
    if (request->kind == Request::Kind::help)
        return writeAll(console.output, helpText().toUtf8()) ? exitDone : exitSomeFailed;
    if (request->kind == Request::Kind::version)
        return writeAll(console.output, versionText().toUtf8()) ? exitDone : exitSomeFailed;

    const platform::Result<QString> key = obtainKey(*request, console);
    if (!key) {
        say(console, key.failure().reason);
        return exitSomeFailed;
    }
    platform::Result<OpenPgpInputs> openPgp = OpenPgpInputs::prepare(*request, console, *key);
    if (!openPgp) {
        say(console, openPgp.failure().reason);
        return exitKeyUnavailable;
    }
    if (const platform::Result<> allowed = openPgp->keyAllowed(); !allowed) {
        say(console, allowed.failure().reason);
        return exitWrongUsage;
    }
    return Batch(*request, console, *key, std::move(*openPgp)).run();
}

} // namespace cli
