/*
 * Runs the command line program: it parses the arguments, refuses what can be refused early,
 * obtains the key and hands the inputs to Batch, which takes them one after another. For each
 * input the output is opened before the text is taken in; the text then goes whole through OpenPGP
 * or block by block through the key-walk cipher. A failed input is reported and the others still
 * run, and the exit code tells whether one failed. The inputs share one block buffer, the progress
 * line and the record of outputs already written.
 */
#include "cli/batch.h"

#include "build_settings.h"
#include "cipher/apply_cipher_to_codes.h"
#include "cli/openpgp_run.h"
#include "cli/progress_line.h"
#include "cli/text_input.h"
#include "cli/text_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace cli {

using platform::Failure;
using platform::Result;

namespace {

// The most characters a pane of the window holds.
constexpr qsizetype windowPaneLimit = 65500;

QString inputName(const QString& path) {
    return path == standardStream ? QStringLiteral("стандартный ввод")
                                  : QStringLiteral("«%1»").arg(path);
}

QString readReason(const QString& input, const QString& reason) {
    return QStringLiteral("не удалось прочитать %1: %2").arg(inputName(input), reason);
}

QString writeReason(const QString& output, const QString& reason) {
    return output == standardStream
               ? QStringLiteral("не удалось записать на стандартный вывод: %1").arg(reason)
               : QStringLiteral("не удалось записать «%1»: %2").arg(output, reason);
}

// Compares device and inode, so a link or another spelling of the path counts as the same file.
// False when either cannot be examined, as with an output that does not exist yet.
bool sameFile(const QString& first, const QString& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Keeps references to the request and the console and a view of the key codes, so all three must
// outlive it.
class Batch {
public:
    Batch(const Request& request, Console& console, const RunKeys& keys)
        : request_(request), console_(console),
          keyCodes_(keys.codes ? keys.codes->view() : QByteArrayView()),
          openPgp_(request, keys.password), progress_(console, request.inputs.size()) {}

    int run() {
        // mkpath also succeeds when the folder is already there.
        if (request_.outputDir && !QDir().mkpath(*request_.outputDir)) {
            fail(QStringLiteral("не удалось создать папку «%1»").arg(*request_.outputDir));
            return exitSomeFailed;
        }
        bool allDone = true;
        for (const QString& input : request_.inputs) {
            progress_.startWith(input);
            // cipherOne stands before allDone: the other way round, && would skip every input
            // after the first failure.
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

    // True only when the output was written and finished. Each failure has been reported by the
    // time this returns false, so run only has to remember it.
    bool cipherOne(const QString& input, const QString& output) {
        if (input != standardStream && QFileInfo(input).isDir())
            return fail(QStringLiteral("«%1» — это папка, а не файл").arg(input));
        // Must come before openOutput, since the two paths may name one file.
        if (output != standardStream && !mayWrite(input, output))
            return false;
        QFile file(input);
        // For standard input this QFile stays closed and console_.input is read in its place.
        if (input != standardStream && !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            return fail(
                QStringLiteral("не удалось открыть «%1»: %2").arg(input, file.errorString()));
        }
        // Before a long input is copied aside, an output that will be refused.
        Result<std::unique_ptr<TextOutput>> target =
            openOutput(output, console_, OutputRules{request_.force});
        if (!target)
            return fail(target.failure().reason);
        // An OpenPGP message, or the text it holds, may have any byte: a code
        // 0 is refused only once the key-walk cipher is known to take it.
        const bool nulAnyway = request_.allowNul || request_.openPgp || request_.decrypting;
        Result<TextInput> text =
            TextInput::from(input == standardStream ? console_.input : file, inputName(input),
                            InputRules{!nulAnyway, console_.spoolLimit});
        if (!text)
            return fail(text.failure().reason);
        const Result<bool> openPgp = takenByOpenPgp(*text);
        if (!openPgp)
            return fail(readReason(input, openPgp.failure().reason));
        if (!(*openPgp ? transformWhole(input, output, *text, **target)
                       : cipherKeyWalk(input, output, *text, **target))) {
            return false;
        }
        // Entered only after success, so when an input fails, a later one with the same output
        // path may still write there.
        if (output != standardStream)
            writtenFrom_.insert(QFileInfo(output).absoluteFilePath(), input);
        return true;
    }

    bool mayWrite(const QString& input, const QString& output) {
        if (input != standardStream && sameFile(input, output)) {
            return fail(
                QStringLiteral("выход «%1» — тот же файл, что и вход «%2»").arg(output, input));
        }
        // Made absolute so that a relative and a full spelling of one path meet in the same entry.
        const QString absolute = QFileInfo(output).absoluteFilePath();
        if (const auto earlier = writtenFrom_.constFind(absolute); earlier != writtenFrom_.cend()) {
            return fail(QStringLiteral("«%1»: в «%2» уже записан результат для «%3»")
                            .arg(input, output, *earlier));
        }
        return true;
    }

    // When encrypting, the request decides; when decrypting, the first bytes of each input do, so
    // one run can open both kinds.
    Result<bool> takenByOpenPgp(TextInput& text) {
        if (!request_.decrypting)
            return request_.openPgp;
        // Peeked, not read: whichever transform follows needs the text from its first byte.
        const Result<qint64> got = text.peek(block_.data(), blockSize);
        if (!got)
            return got.failure();
        return OpenPgpRun::takes(QByteArrayView(block_.data(), *got));
    }

    bool cipherKeyWalk(const QString& input, const QString& output, TextInput& text,
                       TextOutput& target) {
        warnIfLongerThanAPane(input, text.length());
        // A target that does not stream skips this extra pass over the text, and pour checks each
        // block as it comes.
        if (target.streams() && !knownGood(input, text))
            return false;
        return pour(input, output, text, target);
    }

    // A message is made or opened whole before its first byte goes out, so
    // nothing is written for one that fails its check.
    bool transformWhole(const QString& input, const QString& output, TextInput& text,
                        TextOutput& target) {
        // Tested before a buffer of that length is allocated. The shift turns bytes into MiB, for
        // example 3145728 into 3.
        if (text.length() > openPgpInputLimit) {
            return fail(QStringLiteral("%1 длиннее %2 МиБ: для OpenPGP вход читается в память "
                                       "целиком, и больше программа не берёт")
                            .arg(inputName(input), QString::number(openPgpInputLimit >> 20)));
        }
        QByteArray bytes(text.length(), Qt::Uninitialized);
        if (const Result<qint64> got = text.read(bytes.data(), bytes.size()); !got)
            return fail(readReason(input, got.failure().reason));
        if (request_.decrypting) {
            // The opened text stays in wiped memory and is written from there through a view, with
            // no copy made on the way.
            const Result<platform::WipedBuffer> literal = openPgp_.decrypt(bytes);
            if (!literal)
                return fail(
                    QStringLiteral("%1: %2").arg(inputName(input), literal.failure().reason));
            return writeWhole(output, QByteArrayView(literal->data(), qsizetype(literal->size())),
                              target);
        }
        const Result<QByteArray> message = openPgp_.encrypt(bytes);
        // When encrypting, bytes holds the plain text. It is wiped before the result is looked at,
        // so the failure return is covered too.
        platform::wipe(bytes);
        if (!message)
            return fail(QStringLiteral("%1: %2").arg(inputName(input), message.failure().reason));
        return writeWhole(output, *message, target);
    }

    bool writeWhole(const QString& output, QByteArrayView bytes, TextOutput& target) {
        if (const Result<> written = target.write(bytes.data(), bytes.size()); !written)
            return fail(writeReason(output, written.failure().reason));
        // Finishing can fail after a write that succeeded, so both must go through before the
        // output counts as written.
        if (const Result<> finished = target.finish(); !finished)
            return fail(writeReason(output, finished.failure().reason));
        return true;
    }

    // What goes out as it is written cannot be taken back, so a code 0 that
    // would be refused must be found before the first byte.
    bool knownGood(const QString& input, TextInput& text) {
        if (text.checked() || request_.allowNul)
            return true;
        const Result<qint64> nul = text.firstNul(block_);
        if (!nul)
            return fail(readReason(input, nul.failure().reason));
        // Places count from 1, which leaves 0 to mean that no code 0 was found.
        if (*nul != 0)
            return fail(nulReason(inputName(input), *nul));
        return true;
    }

    // The file's bytes are the text's codes already, so they go through the
    // cipher as they are, a block at a time.
    bool pour(const QString& input, const QString& output, TextInput& text, TextOutput& target) {
        std::optional<cipher::CodeCipher> cipher;
        // KeyWalk divides by the text length and CodeCipher's row is no longer than the text, so
        // an empty text gets no cipher. Its first read gives 0, the loop ends before cipher is
        // used, and finish still runs.
        if (text.length() > 0)
            cipher.emplace(keyCodes_, text.length());
        // Only a read of 0 ends the loop. A short read does no harm, because seen, the cipher and
        // the write all go by the count actually got.
        for (qint64 seen = 0;;) {
            const Result<qint64> got = text.read(block_.data(), blockSize);
            if (!got)
                return fail(readReason(input, got.failure().reason));
            if (*got == 0)
                break;
            // The check has to precede apply, which overwrites the codes. With 1000 codes seen and
            // a hit at place 5 of this block, the reason names 1005.
            if (!text.checked() && !request_.allowNul) {
                if (const qint64 nul = firstNul(block_.data(), *got); nul != 0)
                    return fail(nulReason(inputName(input), seen + nul));
            }
            seen += *got;
            // The cipher keeps its place in the key between calls, so the blocks must pass through
            // it in text order, each exactly once.
            cipher->apply(block_.data(), *got);
            if (const Result<> written = target.write(block_.data(), *got); !written)
                return fail(writeReason(output, written.failure().reason));
        }
        // The failure returns above leave without this call, so a target is finished only after
        // the whole text went through.
        if (const Result<> finished = target.finish(); !finished)
            return fail(writeReason(output, finished.failure().reason));
        return true;
    }

    // The run goes on after this warning. A length of exactly 65500 passes silently, 65501 does
    // not.
    void warnIfLongerThanAPane(const QString& input, qint64 length) {
        if (length <= windowPaneLimit)
            return;
        warn(QStringLiteral("предупреждение: %1: в тексте %2 знаков, больше %3; окно "
                            "программы такой текст не откроет")
                 .arg(inputName(input), QString::number(length), QString::number(windowPaneLimit)));
    }

    // Gives false so that callers can report and give up in one statement.
    bool fail(const QString& message) {
        warn(message);
        return false;
    }

    void warn(const QString& message) {
        // The progress line is taken away first and drawn again afterwards, so that the message
        // does not run into it.
        progress_.clear();
        say(console_, message);
        progress_.redraw();
    }

    const Request& request_;
    Console& console_;
    // In the caller's wiped memory.
    const QByteArrayView keyCodes_;
    const OpenPgpRun openPgp_;
    ProgressLine progress_;
    // Used in turn by the peek, the search for a code 0 and pour, each overwriting what the last
    // one left; nothing may count on its content across those steps.
    std::vector<char> block_ = std::vector<char>(blockSize);
    // From the absolute path of each output finished in this run to the input it came from.
    // Standard output is never entered.
    QHash<QString, QString> writtenFrom_;
};

// What is wrong with the outputs whatever the inputs: told before the key is asked for.
Result<> outputsRefused(const Request& request, const Console& console) {
    if (request.outputDir) {
        const QFileInfo folder(*request.outputDir);
        // A folder that does not exist yet passes here; Batch::run creates it.
        if (folder.exists() && !folder.isDir()) {
            return Failure{
                QStringLiteral("«%1» для --output-dir — не папка, а файл").arg(*request.outputDir)};
        }
    } else if (request.output == standardStream && console.outputIsTerminal && !request.force) {
        return Failure{terminalReason(QStringLiteral("стандартный вывод"))};
    }
    return {};
}

QString versionText() {
    return QStringLiteral("tainoslov-cli %1.%2.%3\n")
        .arg(build_settings::versionMajor)
        .arg(build_settings::versionMinor)
        .arg(build_settings::versionRevision);
}

} // namespace

// Arguments that do not parse and a key refused for OpenPGP give exitWrongUsage, a key that cannot
// be had gives exitKeyUnavailable, and refused outputs give exitSomeFailed. Help and version
// return before a key is asked for.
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

    if (const Result<> refused = outputsRefused(*request, console); !refused) {
        say(console, refused.failure().reason);
        return exitSomeFailed;
    }
    // Has to stay alive until the batch is done, since Batch only views the codes in it.
    const Result<RunKeys> keys = obtainRunKeys(*request, console);
    if (!keys) {
        say(console, keys.failure().reason);
        return exitKeyUnavailable;
    }
    // One password serves all the inputs, so an unfit one ends the run here instead of failing
    // input by input.
    if (request->openPgp) {
        if (const Result<> allowed = openPgpKeyAllowed(*keys->password); !allowed) {
            say(console, allowed.failure().reason);
            return exitWrongUsage;
        }
    }
    return Batch(*request, console, *keys).run();
}

} // namespace cli
