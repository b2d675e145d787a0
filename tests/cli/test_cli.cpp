// tainoslov-cli beside the window: the same bytes for the same key and text,
// its key sources, its inputs and outputs, and every failure beside good inputs.
// It stays one program: most cases hold the command line against the window or
// the key dialog over the same fresh hive and folders, which only this file sets up.
#include "cipher/apply_cipher.h"
#include "cli/batch.h"
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "key_dialog/current_key.h"
#include "key_dialog/form2.h"
#include "main_window_fixture.h"
#include "platform/code_page.h"
#include "platform/executable_name.h"
#include "platform/registry_hive.h"
#include "platform/whole_file_write.h"
#include "process_run.h"
#include "settings/settings_store.h"
#include "settings/stored_key.h"
#include "test_hooks.h"
#include "test_main.h"
#include "text_files/text_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString fileKey = QStringLiteral("ключ из файла 7");
const QString dialogKey = QStringLiteral("Ключ окна Q9");

// Every code from 1 to 255, then lone CR and LF between letters.
QByteArray everyCode() {
    QByteArray bytes;
    for (int code = 1; code < 256; ++code)
        bytes.append(char(code));
    return bytes + QByteArray("a\rb\nc\r\r\n\n");
}

QByteArray ansi(const QString& text) {
    return platform::CodePage::active().encode(text);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray cipheredBytes(const QByteArray& bytes, const QString& key) {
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

Run runCli(const QStringList& arguments, const QByteArray& input = {},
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
Run runProgram(const QStringList& arguments, const QByteArray& input = {},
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
bool readTerminal(int terminal, QByteArray& shown, const QByteArray& expected) {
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

// The program with a terminal as its standard input and error, as a user starts
// it; typed goes in once the prompt is shown.
TerminalRun runOnATerminal(const QStringList& arguments, const QByteArray& typed) {
    TerminalRun run;
    int terminal = -1;
    int side = -1;
    int output[2] = {-1, -1};
    if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0 || ::pipe(output) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, side, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, side, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    QList<QByteArray> words{QByteArrayLiteral(TAINOSLOV_CLI)};
    for (const QString& argument : arguments)
        words.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(side);
    ::close(output[1]);
    if (spawned == 0 && readTerminal(terminal, run.shown, QStringLiteral("Ключ: ").toUtf8())) {
        [[maybe_unused]] const ssize_t sent = ::write(terminal, typed.constData(), typed.size());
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

// The key dialog's own OK stores the key, as the user does it in the window.
void storeKeyWithTheDialog(const QString& key) {
    key_dialog::Form2 dialog;
    forms::Forms::Load(dialog);
    dialog.Text1->setText(key);
    dialog.Command1_Click(0);
    forms::Forms::Unload(dialog);
}

enum class KeySource { defaultKey, storedByTheDialog, keyFile };

} // namespace

Q_DECLARE_METATYPE(KeySource)

class CliTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void initTestCase() { QVERIFY(qputenv("TAINOSLOV_CODEPAGE", "windows-1251")); }

    void init() {
        folders_.emplace();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folders_->filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folders_->filePath(QStringLiteral("data"))));
        hooks_.emplace();
        key_dialog::CurrentKey = key_dialog::DefaultKey();
    }

    void cleanup() {
        hooks_.reset();
        folders_.reset();
    }

    void theWindowAndTheCommandLineMakeTheSameBytes_data() {
        QTest::addColumn<KeySource>("source");
        QTest::newRow("default key") << KeySource::defaultKey;
        QTest::newRow("key stored by the key dialog") << KeySource::storedByTheDialog;
        QTest::newRow("key file") << KeySource::keyFile;
    }

    // The window opens the file, encrypts it with its button and saves the
    // result; the command line does the same in one call, and each reads back
    // what the other made.
    void theWindowAndTheCommandLineMakeTheSameBytes() {
        QFETCH(KeySource, source);
        const QString plain = path("plain.txt");
        writeFile(plain, everyCode());
        QStringList keyArguments;
        if (source == KeySource::storedByTheDialog)
            storeKeyWithTheDialog(dialogKey);
        if (source == KeySource::keyFile) {
            writeFile(path("key"), ansi(fileKey) + '\n');
            keyArguments = {QStringLiteral("--key-file"), path("key")};
        }

        const QString byWindow = path("by window.txt");
        {
            test_support::OpenMainWindow window;
            QCOMPARE(key_dialog::CurrentKey,
                     source == KeySource::storedByTheDialog ? dialogKey : key_dialog::DefaultKey());
            // As if typed into the key dialog.
            if (source == KeySource::keyFile)
                key_dialog::CurrentKey = fileKey;
            QVERIFY(text_files::ReadTextFile(*window, *window->Text1, plain));
            window.clickInto(window->Text1);
            window.click(main_window::Command::encryptOrDecrypt);
            QVERIFY(text_files::WriteTextFile(*window, *window->Text2, byWindow));
        }
        const Run encrypted =
            runCli(QStringList{"encrypt", plain, "--output", path("by cli.txt")} + keyArguments);
        QCOMPARE(encrypted.errors, QString());
        QCOMPARE(encrypted.status, cli::exitDone);
        QCOMPARE(contentsOf(path("by cli.txt")), contentsOf(byWindow));
        QVERIFY(contentsOf(byWindow) != everyCode());

        const Run decrypted = runCli(QStringList{"decrypt", byWindow} + keyArguments);
        QCOMPARE(decrypted.status, cli::exitDone);
        QCOMPARE(decrypted.output, everyCode());
    }

    void keyFiles_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("no line end") << QByteArray("ab\xEA") << QByteArray("ab\xEA");
        QTest::newRow("LF") << QByteArray("ab\xEA\n") << QByteArray("ab\xEA");
        QTest::newRow("CR LF") << QByteArray("ab\xEA\r\n") << QByteArray("ab\xEA");
        QTest::newRow("one of two LF") << QByteArray("ab\n\n") << QByteArray("ab\n");
        QTest::newRow("lone CR kept") << QByteArray("ab\r") << QByteArray("ab\r");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("only a line end") << QByteArray("\r\n") << QByteArray();
    }

    void keyFiles() {
        QFETCH(QByteArray, contents);
        QFETCH(QByteArray, key);
        writeFile(path("key"), contents);
        const Run run = runCli({"encrypt", "--key-file", path("key")}, everyCode());
        if (key.isEmpty()) {
            QCOMPARE(run.status, cli::exitSomeFailed);
            QVERIFY2(run.errors.contains(QStringLiteral("пуст")), qPrintable(run.errors));
            QVERIFY(run.output.isEmpty());
            return;
        }
        QCOMPARE(run.status, cli::exitDone);
        QCOMPARE(run.output, cipheredBytes(everyCode(), platform::CodePage::active().decode(key)));
    }

    void theKeyFromAPipeAndTheTextFromAFile() {
        writeFile(path("plain.txt"), everyCode());
        const Run run = runProgram({"encrypt", "--key-file", "-", path("plain.txt")},
                                   ansi(fileKey) + "\r\nnot part of the key\n");
        QCOMPARE(run.errors, QString());
        QCOMPARE(run.status, cli::exitDone);
        QCOMPARE(run.output, cipheredBytes(everyCode(), fileKey));
    }

    // The key typed as the user's terminal sends it, never shown.
    void theKeyTypedOnATerminalIsNotShown() {
        writeFile(path("plain.txt"), everyCode());
        const TerminalRun run = runOnATerminal({"encrypt", "--key-file", "-", path("plain.txt")},
                                               fileKey.toUtf8() + '\n');
        QCOMPARE(run.status, cli::exitDone);
        QVERIFY2(!run.shown.contains(fileKey.toUtf8()), run.shown.constData());
        QCOMPARE(run.output, cipheredBytes(everyCode(), fileKey));
    }

    // The program itself: nothing added or translated between the streams.
    void standardInputToStandardOutput() {
        const Run encrypted = runProgram({"encrypt"}, everyCode());
        QCOMPARE(encrypted.errors, QString());
        QCOMPARE(encrypted.status, cli::exitDone);
        QCOMPARE(encrypted.output, cipheredBytes(everyCode(), key_dialog::DefaultKey()));
        const Run decrypted = runProgram({"decrypt", "-", "--output", "-"}, encrypted.output);
        QCOMPARE(decrypted.output, everyCode());
    }

    void theWindowProgramsStoredKeyServesTheInstalledProgram() {
        settings::SaveStringValue(settings::HKEY_CURRENT_USER,
                                  settings::keyRegPathFor(QStringLiteral(TAINOSLOV_WINDOW_PROGRAM)),
                                  QStringLiteral("Key"), dialogKey);
        platform::RegistryHive::resetForTests();
        const Run run = runProgram({"encrypt"}, everyCode());
        QCOMPARE(run.output, cipheredBytes(everyCode(), dialogKey));
    }

    void aStoredKeyThatDoesNotOpenIsAnError() {
        storeKeyWithTheDialog(dialogKey);
        QVERIFY(QFile::remove(folders_->filePath(QStringLiteral("data/tainoslov/master.key"))));
        const Run run = runCli({"encrypt", "--output", path("out.txt")}, everyCode());
        QCOMPARE(run.status, cli::exitSomeFailed);
        QVERIFY2(run.errors.contains(QStringLiteral("сохранённый ключ не удалось прочитать")),
                 qPrintable(run.errors));
        QVERIFY(!QFileInfo::exists(path("out.txt")));
    }

    // Each result keeps its input's name in a folder made for it; on a terminal
    // one line tells how far the batch has come.
    void severalInputsIntoAnOutputFolder() {
        QStringList inputs;
        for (const QString& name : QStringList{"первый.txt", "second.txt", "third"}) {
            writeFile(path(name), everyCode() + name.toUtf8());
            inputs << path(name);
        }
        const QString folder = path("made/for/results");
        const Run run = runCli(QStringList{"decrypt", "--output-dir", folder} + inputs, {}, true);
        QCOMPARE(run.status, cli::exitDone);
        for (const QString& input : inputs) {
            QCOMPARE(contentsOf(QDir(folder).filePath(QFileInfo(input).fileName())),
                     cipheredBytes(contentsOf(input), key_dialog::DefaultKey()));
        }
        QVERIFY2(run.errors.contains(QStringLiteral("2 из 3: ") + inputs[2]),
                 qPrintable(run.errors));
        QVERIFY(run.errors.endsWith(QStringLiteral("\r\x1b[K")));
        QCOMPARE(runCli(QStringList{"decrypt", "--output-dir", path("quiet")} + inputs).errors,
                 QString());
    }

    void anExistingOutputIsReplacedOnlyWithForce() {
        writeFile(path("plain.txt"), everyCode());
        writeFile(path("out.txt"), "old");
        const Run refused = runCli({"encrypt", path("plain.txt"), "--output", path("out.txt")});
        QCOMPARE(refused.status, cli::exitSomeFailed);
        QVERIFY2(refused.errors.contains(path("out.txt")) &&
                     refused.errors.contains(QStringLiteral("--force")),
                 qPrintable(refused.errors));
        QCOMPARE(contentsOf(path("out.txt")), QByteArray("old"));

        const Run forced =
            runCli({"encrypt", "--force", path("plain.txt"), "--output", path("out.txt")});
        QCOMPARE(forced.status, cli::exitDone);
        QCOMPARE(contentsOf(path("out.txt")), cipheredBytes(everyCode(), key_dialog::DefaultKey()));
    }

    void theOutputIsNeverTheInput_data() {
        QTest::addColumn<QString>("outputName");
        QTest::newRow("the same name") << QStringLiteral("plain.txt");
        QTest::newRow("a symbolic link to it") << QStringLiteral("link.txt");
        QTest::newRow("a hard link to it") << QStringLiteral("hard.txt");
        QTest::newRow("another spelling") << QStringLiteral("./sub/../plain.txt");
    }

    void theOutputIsNeverTheInput() {
        QFETCH(QString, outputName);
        writeFile(path("plain.txt"), everyCode());
        QVERIFY(QDir().mkpath(path("sub")));
        QVERIFY(QFile::link(path("plain.txt"), path("link.txt")));
        QCOMPARE(::link(QFile::encodeName(path("plain.txt")).constData(),
                        QFile::encodeName(path("hard.txt")).constData()),
                 0);
        const Run run = runCli({"encrypt", "--force", path("plain.txt"), "--output",
                                QDir(folders_->path()).filePath(outputName)});
        QCOMPARE(run.status, cli::exitSomeFailed);
        QVERIFY2(run.errors.contains(QStringLiteral("тот же файл")), qPrintable(run.errors));
        QCOMPARE(contentsOf(path("plain.txt")), everyCode());
    }

    // The good inputs are done, each failed one is named with the reason, and a
    // result that could not be written leaves the file it was to replace whole.
    void failuresBesideGoodInputs() {
        const QString folder = path("results");
        QVERIFY(QDir().mkpath(folder));
        writeFile(path("good1.txt"), everyCode());
        writeFile(path("good2.txt"), everyCode() + "2");
        writeFile(path("big.txt"), QByteArray(5000, 'x'));
        writeFile(QDir(folder).filePath("big.txt"), "old result");
        writeFile(path("locked.txt"), everyCode());
        QVERIFY(QFile::setPermissions(path("locked.txt"), QFileDevice::Permissions()));
        const bool rootReadsAnything = ::geteuid() == 0;
        QVERIFY(QDir().mkpath(path("folder.txt")));
        platform::overrideRoomPerFileForTests(1000);

        const Run run = runCli({"encrypt", "--force", "--output-dir", folder, path("good1.txt"),
                                path("missing.txt"), path("folder.txt"), path("locked.txt"),
                                path("big.txt"), path("good2.txt")});
        QCOMPARE(run.status, cli::exitSomeFailed);
        for (const QString& good : QStringList{"good1.txt", "good2.txt"}) {
            QCOMPARE(contentsOf(QDir(folder).filePath(good)),
                     cipheredBytes(contentsOf(path(good)), key_dialog::DefaultKey()));
        }
        QCOMPARE(contentsOf(QDir(folder).filePath("big.txt")), QByteArray("old result"));
        QVERIFY2(
            run.errors.contains(QStringLiteral("не удалось открыть «%1»").arg(path("missing.txt"))),
            qPrintable(run.errors));
        QVERIFY2(run.errors.contains(QStringLiteral("«%1» — это папка").arg(path("folder.txt"))),
                 qPrintable(run.errors));
        QVERIFY2(run.errors.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) &&
                     run.errors.contains(QDir(folder).filePath("big.txt")),
                 qPrintable(run.errors));
        if (!rootReadsAnything) {
            QVERIFY2(run.errors.contains(QStringLiteral("«%1»").arg(path("locked.txt"))),
                     qPrintable(run.errors));
        }
        QCOMPARE(run.errors.count(u'\n'), rootReadsAnything ? 3 : 4);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath("missing.txt")));
    }

    void aFullStandardOutputIsAFailure() {
        const Run run = runProgram({"encrypt"}, everyCode(), QStringLiteral("/dev/full"));
        QCOMPARE(run.status, cli::exitSomeFailed);
        QVERIFY2(run.errors.contains(QStringLiteral("стандартный вывод")), qPrintable(run.errors));
    }

    void twoInputsOfOneNameDoNotOverwriteEachOther() {
        QVERIFY(QDir().mkpath(path("a")));
        QVERIFY(QDir().mkpath(path("b")));
        writeFile(path("a/same.txt"), "first");
        writeFile(path("b/same.txt"), "second");
        const Run run = runCli({"encrypt", "--force", "--output-dir", path("out"),
                                path("a/same.txt"), path("b/same.txt")});
        QCOMPARE(run.status, cli::exitSomeFailed);
        QCOMPARE(contentsOf(path("out/same.txt")),
                 cipheredBytes("first", key_dialog::DefaultKey()));
        QVERIFY2(run.errors.contains(path("b/same.txt")), qPrintable(run.errors));
    }

    void codeZeroIsRefusedUnlessAllowed() {
        const QByteArray withNuls("a\0b\0\0c", 6);
        const Run refused = runCli({"encrypt"}, withNuls);
        QCOMPARE(refused.status, cli::exitSomeFailed);
        QVERIFY(refused.output.isEmpty());
        QVERIFY2(refused.errors.contains(QStringLiteral("знаков с кодом 0 — 3")) &&
                     refused.errors.contains(QStringLiteral("не вернёт")) &&
                     refused.errors.contains(QStringLiteral("--allow-nul")),
                 qPrintable(refused.errors));
        const Run allowed = runCli({"encrypt", "--allow-nul"}, withNuls);
        QCOMPARE(allowed.status, cli::exitDone);
        QCOMPARE(allowed.output, cipheredBytes(withNuls, key_dialog::DefaultKey()));
    }

    // The window could not open such a result, so the command line says so.
    void aTextLongerThanAPaneIsWarnedAbout() {
        const QByteArray longText(65501, 'x');
        const Run run = runCli({"encrypt"}, longText);
        QCOMPARE(run.status, cli::exitDone);
        QCOMPARE(run.output.size(), longText.size());
        QVERIFY2(run.errors.contains(QStringLiteral("65501")), qPrintable(run.errors));
        QCOMPARE(runCli({"encrypt"}, longText.left(65500)).errors, QString());
    }

    void wrongUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList{"scramble"};
        QTest::newRow("unknown option") << QStringList{"encrypt", "--key", "secret"};
        QTest::newRow("option without its value") << QStringList{"encrypt", "--key-file"};
        QTest::newRow("two inputs, one output") << QStringList{"encrypt", "a", "b"};
        QTest::newRow("output and output folder")
            << QStringList{"encrypt", "--output", "x", "--output-dir", "d", "a"};
        QTest::newRow("standard input into a folder")
            << QStringList{"encrypt", "--output-dir", "d", "-"};
        QTest::newRow("key and text both from standard input")
            << QStringList{"decrypt", "--key-file", "-"};
    }

    void wrongUsage() {
        QFETCH(QStringList, arguments);
        const Run run = runCli(arguments);
        QCOMPARE(run.status, cli::exitWrongUsage);
        QVERIFY2(run.errors.endsWith(QStringLiteral("tainoslov-cli --help\n")),
                 qPrintable(run.errors));
        QVERIFY(run.output.isEmpty());
    }

    void helpAndVersion() {
        const Run help = runProgram({"--help"});
        QCOMPARE(help.status, cli::exitDone);
        QVERIFY(QString::fromUtf8(help.output).contains(QStringLiteral("--output-dir ПАПКА")));
        const Run version = runProgram({"--version"});
        QVERIFY(version.output.startsWith("tainoslov-cli "));
        QCOMPARE(runProgram({"encrypt", "--nonsense"}).status, cli::exitWrongUsage);
    }

private:
    QString path(const QString& name) const { return folders_->filePath(name); }

    std::optional<QTemporaryDir> folders_;
};

TAINOSLOV_TEST_MAIN(CliTest)
#include "test_cli.moc"
