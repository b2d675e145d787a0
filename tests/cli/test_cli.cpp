// tainoslov-cli beside the window: the same bytes for the same key and text,
// its key sources, its inputs and outputs, and every failure beside good inputs.
// It stays one program: most cases hold the command line against the window or
// the key dialog over the same fresh hive and folders, which only this file sets up.
#include "cipher/apply_cipher.h"
#include "cli/batch.h"
#include "cli_runs.h"
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "key_dialog/current_key.h"
#include "key_dialog/form2.h"
#include "lock_holders.h"
#include "main_window_fixture.h"
#include "platform/code_page.h"
#include "platform/executable_name.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"
#include "settings/stored_key.h"
#include "test_hooks.h"
#include "test_main.h"
#include "text_files/text_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cli_runs;

namespace {

const QString fileKey = QStringLiteral("ключ из файла 7");
const QString dialogKey = QStringLiteral("Ключ окна Q9");

// What run gives while no file of this process may grow past bytes.
Run withFileSizeLimit(rlim_t bytes, const std::function<Run()>& run) {
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit limited{bytes, saved.rlim_max};
    // Past the limit a write fails with EFBIG instead of ending the process.
    const sighandler_t oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const Run result = run();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

bool echoes(int terminal) {
    termios settings{};
    return ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

// The program in the foreground of a terminal of its own, as a user's shell
// starts it, so that Ctrl+C typed there reaches it as a signal. The test keeps
// the terminal's side open to read its settings after the program has ended.
struct ProgramOnItsOwnTerminal {
    pid_t child = -1;
    int terminal = -1;
    int side = -1;

    explicit ProgramOnItsOwnTerminal(const QStringList& arguments) {
        QList<QByteArray> words = programWords(arguments);
        std::vector<char*> argv = argvOf(words);
        if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0)
            return;
        child = ::fork();
        if (child == 0) {
            ::setsid();
            ::ioctl(side, TIOCSCTTY, 0);
            for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                ::dup2(side, stream);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~ProgramOnItsOwnTerminal() {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ::close(terminal);
        ::close(side);
    }
    ProgramOnItsOwnTerminal(const ProgramOnItsOwnTerminal&) = delete;
    ProgramOnItsOwnTerminal& operator=(const ProgramOnItsOwnTerminal&) = delete;

    // The signal that ended the program, 0 when something else did.
    int endingSignal() {
        int status = 0;
        const bool ended = ::waitpid(child, &status, 0) == child;
        child = -1;
        return ended && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
};

// The key dialog's own OK stores the key, as the user does it in the window.
void storeKeyWithTheDialog(const QString& key) {
    key_dialog::Form2 dialog;
    forms::Forms::Load(dialog);
    dialog.Text1->setText(key);
    dialog.Command1_Click(0);
    forms::Forms::Unload(dialog);
}

enum class KeySource { defaultKey, storedByTheDialog, keyFile };

// What keeps the command line from the key the window stored.
enum class Obstacle {
    hiveLockHeld,
    hiveNotADatabase,
    masterKeyMissing,
    masterKeyOfAnotherUser,
    masterKeyAPipe,
    settingsFolderLinkedToAnotherUsers,
};

// Every entry below root with its kind, size and mode: what the command line
// must leave as it found it.
QStringList treeOf(const QString& root) {
    QStringList entries;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString file = walk.next();
        struct stat status {};
        ::lstat(QFile::encodeName(file).constData(), &status);
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(file)
                       .arg(status.st_mode, 0, 8)
                       .arg(status.st_size)
                       .arg(status.st_mtim.tv_nsec);
    }
    entries.sort();
    return entries;
}

} // namespace

Q_DECLARE_METATYPE(KeySource)
Q_DECLARE_METATYPE(Obstacle)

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
            writeKeyFile(path("key"), ansi(fileKey) + '\n');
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
            QVERIFY(text_files::ReadTextFile(*window, *window->Text1, 1, plain));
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
        writeKeyFile(path("key"), contents);
        const Run run = runCli({"encrypt", "--key-file", path("key")}, everyCode());
        if (key.isEmpty()) {
            QCOMPARE(run.status, cli::exitKeyUnavailable);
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
                                               {fileKey.toUtf8() + '\n', TerminalOutput::none, {}});
        QCOMPARE(run.status, cli::exitDone);
        QVERIFY2(!run.shown.contains(fileKey.toUtf8()), run.shown.constData());
        QCOMPARE(run.output, cipheredBytes(everyCode(), fileKey));
    }

    // Keys as editors, password managers and terminals write them, and as the
    // window's files hold text; each from a key file and from a pipe.
    void keyEncodings_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("refusal");
        const QString secret = QStringLiteral("Секрет");
        const QString symbols = QStringLiteral("№ 5 — «€»");
        QTest::newRow("UTF-8") << (secret.toUtf8() + '\n') << secret << QString();
        QTest::newRow("windows-1251") << (ansi(secret) + '\n') << secret << QString();
        QTest::newRow("UTF-8 of three-byte characters") << symbols.toUtf8() << symbols << QString();
        // Only well-formed UTF-8 is taken as UTF-8.
        for (const QByteArray& notUtf8 :
             {QByteArray("\xC0\xAF"), QByteArray("\xED\xA0\x80"), QByteArray("\xF4\x90\x80\x80"),
              QByteArray("\xD0\x9A\xD0")}) {
            QTest::addRow("not UTF-8: %s", notUtf8.toHex(' ').constData())
                << notUtf8 << platform::CodePage::active().decode(notUtf8) << QString();
        }
        QTest::newRow("a character the code page lacks")
            << QStringLiteral("ключ 日本").toUtf8() << QString()
            << QStringLiteral("знака 6 ключа нет в кодовой странице windows-1251");
        QTest::newRow("a character beyond the basic plane")
            << QStringLiteral("ключ 😀").toUtf8() << QString()
            << QStringLiteral("знака 6 ключа нет");
        QTest::newRow("code 0 in UTF-8")
            << QByteArray("ab\0cd\n", 6) << QString() << QStringLiteral("знак с кодом 0 (знак 3)");
        QTest::newRow("code 0 in the code page")
            << QByteArray("\xEA\0", 2) << QString() << QStringLiteral("знак с кодом 0 (знак 2)");
        QTest::newRow("the longest key")
            << QByteArray(32765, 'k') << QString(32765, u'k') << QString();
        QTest::newRow("the longest key in three-byte characters, CR LF")
            << (QString(32765, u'№').toUtf8() + "\r\n") << QString(32765, u'№') << QString();
        QTest::newRow("one character longer than a key can be")
            << QByteArray(32766, 'k') << QString() << QStringLiteral("длиннее 32765 знаков");
        QTest::newRow("more bytes than a key can have")
            << (QString(32765, u'№').toUtf8() + "\r\r\n") << QString()
            << QStringLiteral("длиннее 32765 знаков");
    }

    void keyEncodings() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, key);
        QFETCH(QString, refusal);
        writeKeyFile(path("key"), contents);
        writeFile(path("plain.txt"), everyCode());
        const Run fromFile = runCli({"encrypt", "--key-file", path("key"), path("plain.txt")});
        const Run fromPipe = runCli({"encrypt", "--key-file", "-", path("plain.txt")}, contents);
        for (const Run& run : {fromFile, fromPipe}) {
            if (refusal.isEmpty()) {
                QCOMPARE(run.errors, QString());
                QCOMPARE(run.status, cli::exitDone);
                QCOMPARE(run.output, cipheredBytes(everyCode(), key));
                continue;
            }
            QCOMPARE(run.status, cli::exitKeyUnavailable);
            QVERIFY2(run.errors.contains(refusal), qPrintable(run.errors));
            QVERIFY(run.output.isEmpty());
        }
    }

    // Read no further than a key can reach, and never whole.
    void aKeyFileThatNeverEnds_data() {
        QTest::addColumn<bool>("device");
        QTest::newRow("a sparse file of 64 GiB") << false;
        QTest::newRow("a device of endless zeros") << true;
    }

    void aKeyFileThatNeverEnds() {
        QFETCH(bool, device);
        const QString key = path("key");
        if (device) {
            if (::mknod(QFile::encodeName(key).constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
                QSKIP("making a device node here needs the right to (root)");
        } else {
            QFile sparse(key);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(qint64(64) << 30));
        }
        writeFile(path("plain.txt"), everyCode());
        const Run run = runProgram({"encrypt", "--key-file", key, path("plain.txt")});
        QCOMPARE(run.status, cli::exitKeyUnavailable);
        QVERIFY2(run.errors.contains(QStringLiteral("длиннее 32765 знаков")),
                 qPrintable(run.errors));
        QVERIFY(run.output.isEmpty());
    }

    void aKeyThatCannotBeRead_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("none") << QStringLiteral("не удалось открыть");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("это папка");
    }

    void aKeyThatCannotBeRead() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QVERIFY(QDir(path(QString())).mkdir(QStringLiteral("folder")));
        const Run run = runCli({"encrypt", "--key-file", path(name)}, everyCode());
        QCOMPARE(run.status, cli::exitKeyUnavailable);
        QVERIFY2(run.errors.contains(reason), qPrintable(run.errors));
        QVERIFY(run.output.isEmpty());
    }

    // As ssh warns of a private key with loose modes; the run goes on.
    void aKeyFileOthersMayReadIsWarnedAbout_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("warned");
        QTest::newRow("0600") << 0600 << false;
        QTest::newRow("0400") << 0400 << false;
        QTest::newRow("0640") << 0640 << true;
        QTest::newRow("0604") << 0604 << true;
    }

    void aKeyFileOthersMayReadIsWarnedAbout() {
        QFETCH(int, mode);
        QFETCH(bool, warned);
        writeFile(path("key"), ansi(fileKey));
        QCOMPARE(::chmod(QFile::encodeName(path("key")).constData(), mode_t(mode)), 0);
        const Run run = runCli({"encrypt", "--key-file", path("key")}, everyCode());
        QCOMPARE(run.status, cli::exitDone);
        QCOMPARE(run.output, cipheredBytes(everyCode(), fileKey));
        const QString warning = QStringLiteral("«%1» могут читать другие пользователи (права 0%2)")
                                    .arg(path("key"))
                                    .arg(mode, 3, 8);
        QCOMPARE(run.errors.contains(warning), warned);
    }

    // The prompt turned the echo off; whatever ends the program there gives it back.
    void aSignalAtThePromptGivesTheEchoBack_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("typed");
        QTest::newRow("Ctrl+C") << int(SIGINT) << true;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    }

    void aSignalAtThePromptGivesTheEchoBack() {
        QFETCH(int, signal);
        QFETCH(bool, typed);
        writeFile(path("plain.txt"), everyCode());
        // Into a file: the cipher does not go onto the terminal.
        ProgramOnItsOwnTerminal program(
            {"encrypt", "--key-file", "-", path("plain.txt"), "-o", path("out.txt")});
        QVERIFY(program.child > 0);
        QVERIFY(echoes(program.side));
        QByteArray shown;
        QVERIFY(readTerminal(program.terminal, shown, QStringLiteral("Ключ: ").toUtf8()));
        QVERIFY(!echoes(program.side));
        if (typed)
            QCOMPARE(::write(program.terminal, "\x03", 1), ssize_t(1));
        else
            QCOMPARE(::kill(program.child, signal), 0);
        QCOMPARE(program.endingSignal(), signal);
        QVERIFY(echoes(program.side));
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
        QCOMPARE(run.status, cli::exitKeyUnavailable);
        QVERIFY2(run.errors.contains(QStringLiteral("сохранённый ключ не удалось прочитать")),
                 qPrintable(run.errors));
        QVERIFY(!QFileInfo::exists(path("out.txt")));
    }

    void aStoredKeyThatCannotBeReadIsNeverReplacedByTheDefault_data() {
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<QString>("cause");
        QTest::newRow("the hive's lock held by another copy")
            << Obstacle::hiveLockHeld << QStringLiteral("блокировку держит другая копия программы");
        QTest::newRow("the hive damaged")
            << Obstacle::hiveNotADatabase << QStringLiteral("settings.db");
        QTest::newRow("the master key missing")
            << Obstacle::masterKeyMissing << QStringLiteral("главного ключа");
        QTest::newRow("the master key another user's")
            << Obstacle::masterKeyOfAnotherUser << QStringLiteral("другому пользователю");
        QTest::newRow("the master key a pipe")
            << Obstacle::masterKeyAPipe << QStringLiteral("не обычный файл");
        QTest::newRow("the settings folder a link to another user's")
            << Obstacle::settingsFolderLinkedToAnotherUsers
            << QStringLiteral("ссылка на папку другого пользователя");
    }

    // The run stops with the key-unavailable status and the cause, and both
    // settings folders stay exactly as they were: nothing moved aside, made or
    // repaired.
    void aStoredKeyThatCannotBeReadIsNeverReplacedByTheDefault() {
        QFETCH(Obstacle, obstacle);
        QFETCH(QString, cause);
        QVERIFY(settings::storeKey(
            settings::HKEY_CURRENT_USER,
            settings::keyRegPathFor(QStringLiteral(TAINOSLOV_WINDOW_PROGRAM)), dialogKey));
        platform::RegistryHive::resetForTests();
        const QString hive = path(QStringLiteral("config/tainoslov/settings.db"));
        const QString masterKey = path(QStringLiteral("data/tainoslov/master.key"));
        std::optional<test_support::FlockHolder> lockHolder;
        switch (obstacle) {
        case Obstacle::hiveLockHeld:
            lockHolder.emplace(hive + QStringLiteral(".lock"));
            QVERIFY(lockHolder->waitUntilHeld());
            break;
        case Obstacle::hiveNotADatabase:
            writeFile(hive, "notes, not settings");
            break;
        case Obstacle::masterKeyMissing:
            QVERIFY(QFile::remove(masterKey));
            break;
        case Obstacle::masterKeyOfAnotherUser:
            QCOMPARE(
                ::chown(QFile::encodeName(masterKey).constData(), ::getuid() + 4242, ::getgid()),
                0);
            break;
        case Obstacle::masterKeyAPipe:
            QVERIFY(QFile::remove(masterKey));
            QCOMPARE(::mkfifo(QFile::encodeName(masterKey).constData(), 0600), 0);
            break;
        case Obstacle::settingsFolderLinkedToAnotherUsers: {
            const QString elsewhere = path(QStringLiteral("elsewhere"));
            QVERIFY(QFile::rename(path(QStringLiteral("config/tainoslov")), elsewhere));
            QCOMPARE(
                ::chown(QFile::encodeName(elsewhere).constData(), ::getuid() + 4242, ::getgid()),
                0);
            QVERIFY(QFile::link(elsewhere, path(QStringLiteral("config/tainoslov"))));
            break;
        }
        }
        const QStringList before = treeOf(folders_->path());

        const Run run = runProgram({"encrypt"}, everyCode());
        QCOMPARE(run.status, cli::exitKeyUnavailable);
        QVERIFY2(run.errors.contains(QStringLiteral("сохранённый ключ не удалось прочитать")) &&
                     run.errors.contains(cause),
                 qPrintable(run.errors));
        QVERIFY(run.output.isEmpty());
        QCOMPARE(treeOf(folders_->path()), before);
    }

    // Told on standard error, and left for the window to tighten.
    void aMasterKeyOthersCouldReadIsToldOf() {
        QVERIFY(settings::storeKey(
            settings::HKEY_CURRENT_USER,
            settings::keyRegPathFor(QStringLiteral(TAINOSLOV_WINDOW_PROGRAM)), dialogKey));
        platform::RegistryHive::resetForTests();
        const QByteArray masterKey =
            QFile::encodeName(path(QStringLiteral("data/tainoslov/master.key")));
        QCOMPARE(::chmod(masterKey.constData(), 0644), 0);
        const Run run = runProgram({"encrypt"}, everyCode());
        QCOMPARE(run.status, cli::exitDone);
        QCOMPARE(run.output, cipheredBytes(everyCode(), dialogKey));
        QVERIFY2(run.errors.contains(QStringLiteral("was readable by others")),
                 qPrintable(run.errors));
        struct stat status {};
        QCOMPARE(::stat(masterKey.constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), 0644);
    }

    // With nothing stored the default key serves, and no folder is made for it.
    void withNothingStoredTheDefaultKeyServesAndNothingIsMade() {
        const Run run = runProgram({"encrypt"}, everyCode());
        QCOMPARE(run.status, cli::exitDone);
        QCOMPARE(run.output, cipheredBytes(everyCode(), key_dialog::DefaultKey()));
        QCOMPARE(treeOf(folders_->path()), QStringList());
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

        // A file may not grow past 1000 bytes, as a quota stops it.
        const Run run = withFileSizeLimit(1000, [&] {
            return runCli({"encrypt", "--force", "--output-dir", folder, path("good1.txt"),
                           path("missing.txt"), path("folder.txt"), path("locked.txt"),
                           path("big.txt"), path("good2.txt")});
        });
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
        QVERIFY2(run.errors.contains(QString::fromLocal8Bit(std::strerror(EFBIG))) &&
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
        QVERIFY2(refused.errors.contains(QStringLiteral("знак с кодом 0 на месте 2")) &&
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
        QVERIFY(QString::fromUtf8(help.output).contains(QStringLiteral("3 — ключ не удалось")));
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
