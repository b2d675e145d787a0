// The settings hive or the master key file damaged, missing or replaced by a
// folder: the main window still starts, ciphers with the default key and says on
// standard error what it did; nothing damaged is deleted. Once in this process,
// once as the real program.
#include "cipher/apply_cipher.h"
#include "forms/message_boxes.h"
#include "key_dialog/current_key.h"
#include "lock_holders.h"
#include "main_window_fixture.h"
#include "message_recorder.h"
#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "platform/executable_name.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"
#include "settings/stored_key.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <utility>

using main_window::Command;
using test_support::OpenMainWindow;

namespace {

// What stands at one of the program's places in its folders.
enum class Fault {
    none,
    // The next two faults rewrite the file in place. The folder, pipe and link faults put another
    // kind of thing under its name, so prepare first removes what is there.
    notADatabase,
    cutShort,
    folder,
    // Done wholly by the removal step in prepare, so its case in the switch there is empty.
    missing,
    notAKey,
    pipe,
    link,
    danglingLink,
};

// One row's damage. The place need not exist beforehand: a name such as the hive's "-wal" file may
// first come into being as the pipe, folder or link itself.
struct Damage {
    // Below the test's root folder.
    QString place;
    Fault fault = Fault::none;
};

// These two paths begin with the folders that init puts into XDG_CONFIG_HOME and XDG_DATA_HOME.
// prepare checks that both files really appear there, so a moved place fails at once instead of
// leaving the damage without effect.
const QString hivePlace = QStringLiteral("config/tainoslov/settings.db");
const QString masterKeyPlace = QStringLiteral("data/tainoslov/master.key");

// The letters of this key and of the text below, ё included, exist in windows-1251, the code page
// that initTestCase selects.
const QString storedKey = QStringLiteral("Сохранённый ключ");
const QString plainText = QStringLiteral("Съешь же ещё этих мягких французских булок.");
const QByteArray notADatabase = "These are notes, not settings.\n";
const QByteArray notAKey = "not a key\n";

// An unreadable file yields a marker instead of an empty array, so it can't pass for an empty file
// in a comparison.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Creates the file when it is absent, which prepare uses for the file inside a folder and for the
// target of a link. Its parent folder must exist.
bool replaceFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Opened without Truncate, so the first half stays as it was: a file of 8192 bytes keeps its first
// 4096. The result still begins like a database, unlike the notADatabase fault.
bool cutToHalf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(file.size() / 2);
}

// The expected text comes from the program's own cipher, so a comparison with it shows which key
// the window used, not whether the cipher is right. The empty hook keeps the call from running the
// test's event loop.
QString encrypted(const QString& text, const QString& key) {
    bool running = true;
    cipher::CipherHooks quiet;
    quiet.processEvents = [] {};
    return cipher::ApplyCipher(text, key, running, quiet);
}

// Ends the program on every way out of the test.
class RunningProgram {
public:
    RunningProgram() {
        // Taken when the object is built, so it includes what init has set with qputenv. The
        // program therefore works in this row's temporary folders.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        // waitForReadyRead reacts to the current read channel alone, which is standard output by
        // default. Without this line the wait would not wake for messages on standard error.
        process_.setReadChannel(QProcess::StandardError);
        process_.start(QStringLiteral(TAINOSLOV_PROGRAM), QStringList());
    }
    ~RunningProgram() {
        // Has no effect on a program that has already ended. Otherwise the wait lets QProcess
        // collect it before the member is destroyed.
        process_.kill();
        process_.waitForFinished();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    QProcess* operator->() { return &process_; }

    // Collects standard error until every pattern is matched or the time is up.
    void waitForErrorLinesMatching(const QList<QRegularExpression>& patterns, int timeoutMs) {
        // With no patterns this is true at once, so a row that expects silence does not wait at
        // all.
        const auto allMatched = [&] {
            for (const QRegularExpression& pattern : patterns) {
                if (errorLines_.filter(pattern).isEmpty())
                    return false;
            }
            return true;
        };
        // One deadline covers all rounds, so a program that keeps writing can't stretch the wait.
        // The loop also ends when the program does. Running out of time is not reported here:
        // verifySaid later names the pattern that found no line.
        QDeadlineTimer deadline(timeoutMs);
        while (!allMatched() && !deadline.hasExpired() && process_.state() == QProcess::Running) {
            process_.waitForReadyRead(int(deadline.remainingTime()));
            takeErrorLines();
        }
    }
    // A crash ends it by another signal than the one asked for; a crash exit
    // reports the signal as its code.
    bool endedOnRequest() const {
        // Two endings count as good: the program handles SIGTERM and returns 0, or the signal
        // itself ends it, which gives CrashExit with code 15. A segmentation fault gives CrashExit
        // with code 11 and fails.
        if (process_.exitStatus() == QProcess::NormalExit)
            return process_.exitCode() == 0;
        return process_.exitCode() == SIGTERM;
    }
    // Returns all lines since the start, not just the new ones, so a call after the program's end
    // still includes what the wait collected earlier.
    QStringList takeErrorLines() {
        errorLines_ += QString::fromLocal8Bit(process_.readAllStandardError()).split(u'\n');
        // Text that ends in a line break splits into a last empty piece: "a\nb\n" gives "a", "b"
        // and "". Blank lines are dropped along with it.
        errorLines_.removeAll(QString());
        return errorLines_;
    }

private:
    QProcess process_;
    QStringList errorLines_;
};

} // namespace

// Lets QFETCH and addColumn carry a Damage inside a QVariant. The macro specializes a Qt template,
// so it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Damage)

class DamagedSettingsTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void initTestCase() { qputenv("TAINOSLOV_CODEPAGE", "windows-1251"); }

    // Runs before each data row, not once per test function, so each row gets an empty root and no
    // damage reaches the next one.
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_->filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root_->filePath(QStringLiteral("data"))));
        hooks_.emplace();
    }

    void cleanup() {
        // The hooks go first, while the folder the environment points to still exists. Resetting
        // root_ then deletes the folder with all its contents.
        hooks_.reset();
        root_.reset();
    }

    // The window tells in one message what it found and did.
    void theWindowCiphersWithTheDefaultKey_data() { damageTable(); }
    void theWindowCiphersWithTheDefaultKey() {
        QFETCH(Damage, damage);
        QFETCH(QStringList, said);
        QFETCH(QStringList, told);
        QFETCH(bool, movedAside);
        QFETCH(bool, keyKept);
        // The window runs inside the test program here, so the key must be stored under the test
        // program's own name to be found.
        prepare(damage, platform::executableName());
        // A failed QVERIFY inside a helper returns from the helper only. Without this check the
        // test would go on with a half-prepared folder.
        if (QTest::currentTestFailed())
            return;
        const QString keyInForce = keyKept ? storedKey : key_dialog::DefaultKey();

        QStringList lines;
        {
            // The inner block closes the window before the files are examined below. The messages
            // are copied into lines while the recorder is still alive.
            const test_support::MessageRecorder recorder;
            OpenMainWindow window;
            QVERIFY(window->isLoaded());
            QCOMPARE(key_dialog::CurrentKey, keyInForce);
            window.clickInto(window->Text1);
            test_support::typeText(window->Text1, plainText);
            window.click(Command::encryptOrDecrypt);
            // CurrentKey shows only what was loaded. Comparing the ciphered text shows that the
            // window works with that key too.
            QCOMPARE(window->Text2->text(), encrypted(plainText, keyInForce));
            lines = test_support::MessageRecorder::messages();
        }

        verifySaid(lines, said);
        verifyTold(told);
        verifyKeptAside(damage, movedAside);
    }

    void theProgramStartsAndSaysWhatItDid_data() { damageTable(); }
    // Message boxes of another process can't be read from here, so the told column is not fetched,
    // and standard error and the files are judged instead.
    void theProgramStartsAndSaysWhatItDid() {
        QFETCH(Damage, damage);
        QFETCH(QStringList, said);
        QFETCH(bool, movedAside);
        // The real program looks under its own name, not under that of the test executable.
        prepare(damage, QStringLiteral("tainoslov"));
        if (QTest::currentTestFailed())
            return;

        RunningProgram program;
        QVERIFY(program->waitForStarted(30000));
        program.waitForErrorLinesMatching(patternsOf(said), 30000);
        // Leaves time for a late failure or an unexpected message. In rows that expect no message
        // the wait above returns at once, so this pause is all the time the program has to start
        // before it is asked to end.
        QTest::qWait(1500);
        QCOMPARE(program->state(), QProcess::Running);
        program->terminate();
        QVERIFY(program->waitForFinished(30000));
        // Taken after the program has ended, so messages written while it was closing are judged
        // as well.
        const QStringList lines = program.takeErrorLines();
        QVERIFY2(program.endedOnRequest(),
                 qPrintable(QStringLiteral("ended with status %1, code %2")
                                .arg(int(program->exitStatus()))
                                .arg(program->exitCode())));

        verifySaid(lines, said);
        verifyKeptAside(damage, movedAside);
    }

    void aHeldHiveLeavesTheStoredKeyAlone_data() {
        // The first row denies the hive altogether, so the default key is in force and a message
        // says why. In the second a write lock still lets the settings be read, so the stored key
        // is used, and an empty told means that no message box may appear.
        QTest::addColumn<bool>("lockFileHeld");
        QTest::addColumn<QString>("keyInForce");
        QTest::addColumn<QString>("told");
        QTest::newRow("its lock held by another copy")
            << true << key_dialog::DefaultKey()
            << QStringLiteral("^Настройки не удалось прочитать: .*settings\\.db: его блокировку "
                              "держит другая копия программы\\.");
        QTest::newRow("the database write-locked by another program")
            << false << storedKey << QString();
    }

    // The window shows at once, says why it cannot have the settings, and the
    // end of the program, the hive free again, leaves the user's key as it was.
    void aHeldHiveLeavesTheStoredKeyAlone() {
        QFETCH(bool, lockFileHeld);
        QFETCH(QString, keyInForce);
        QFETCH(QString, told);
        prepare(Damage{hivePlace, Fault::none}, platform::executableName());
        if (QTest::currentTestFailed())
            return;
        // At most one holder is created per row. Being optionals, both can be released before the
        // stored key is read back.
        std::optional<test_support::FlockHolder> lockHolder;
        std::optional<test_support::HiveLockHolder> databaseHolder;
        if (lockFileHeld) {
            lockHolder.emplace(pathOf(hivePlace) + QStringLiteral(".lock"));
            // Without this wait the window could reach the hive before the holder does, and the
            // row would test an ordinary start.
            QVERIFY(lockHolder->waitUntilHeld());
        } else {
            databaseHolder.emplace(QStringLiteral(SETTINGS_STORE_HELPER), 600000);
            QVERIFY(databaseHolder->waitUntilHeld());
        }
        {
            const test_support::MessageRecorder recorder;
            OpenMainWindow window;
            QVERIFY(window->isLoaded());
            QCOMPARE(key_dialog::CurrentKey, keyInForce);
            // Runs events that the start has queued, so a message box raised by one of them is
            // counted below.
            QCoreApplication::processEvents();
            verifyTold(told.isEmpty() ? QStringList() : QStringList{told});
        }
        // The window has closed while the hive was still held. Only now is the hive freed, and the
        // reset makes this process open it anew, so the comparison below sees what is really
        // stored.
        lockHolder.reset();
        databaseHolder.reset();
        platform::RegistryHive::resetForTests();
        const settings::StoredKey stored = settings::readStoredKey(
            settings::HKEY_CURRENT_USER, settings::keyRegPathFor(platform::executableName()));
        QCOMPARE(stored.text, storedKey);
    }

private:
    // Both tests share these rows. said holds patterns for standard error and told patterns for
    // the message box. movedAside tells whether a ".damaged-" copy must exist, and keyKept whether
    // the stored key is still in force.
    void damageTable() {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<bool>("movedAside");
        QTest::addColumn<bool>("keyKept");
        // A dot in a pattern does not match a line break, so the finding, the move and the new
        // start must all be reported on one line.
        const QString hiveMovedAside = QStringLiteral(
            "settings\\.db is not a readable database.*moved it to .*settings\\.db\\.damaged-.*"
            "started a new one");
        const QString hiveToldAside =
            QStringLiteral("settings\\.db» не был годным файлом настроек; он перенесён в");
        const QString unreadable = QStringLiteral("^Сохранённый ключ не удалось прочитать: ");
        // The control row: it shows that the stored key is used and nothing is said when all is
        // intact, so the other rows' results come from their damage.
        QTest::newRow("nothing damaged")
            << Damage{hivePlace, Fault::none} << QStringList() << QStringList() << false << true;
        for (const auto& [name, fault] : {std::pair{"hive not a database", Fault::notADatabase},
                                          std::pair{"hive cut short", Fault::cutShort},
                                          std::pair{"hive a folder", Fault::folder}}) {
            QTest::newRow(name) << Damage{hivePlace, fault} << QStringList{hiveMovedAside}
                                << QStringList{hiveToldAside} << true << false;
        }
        // Looks like a first start: there is nothing to move or report, and the default key
        // applies. A missing master key, further down, is different: the hive still holds a key
        // that can't be read, so the user is told.
        QTest::newRow("hive missing") << Damage{hivePlace, Fault::missing} << QStringList()
                                      << QStringList() << false << false;
        // The hive is sound in the master key rows, so nothing is moved aside. Only the stored key
        // is lost to the program, and the default one takes its place.
        QTest::newRow("master key not a key")
            << Damage{masterKeyPlace, Fault::notAKey}
            << QStringList{QStringLiteral(
                   "master key file .*master\\.key cannot be used \\(it does not hold one key\\)")}
            << QStringList{unreadable + QStringLiteral("главный ключ .*master\\.key» повреждён")}
            << false << false;
        QTest::newRow("master key missing")
            << Damage{masterKeyPlace, Fault::missing} << QStringList()
            << QStringList{unreadable + QStringLiteral("главного ключа .*master\\.key» нет")}
            << false << false;
        QTest::newRow("master key a folder")
            << Damage{masterKeyPlace, Fault::folder}
            << QStringList{QStringLiteral("master key file .*master\\.key cannot be used \\(it is "
                                          "a directory\\)")}
            << QStringList{unreadable + QStringLiteral("на месте главного ключа")} << false
            << false;
        // Opening a pipe for reading normally blocks until something opens it for writing, so a
        // start that opened this path without care would hang.
        QTest::newRow("master key a pipe")
            << Damage{masterKeyPlace, Fault::pipe}
            << QStringList{QStringLiteral("master key file .*master\\.key cannot be used \\(it is "
                                          "not a regular file\\)")}
            << QStringList{unreadable +
                           QStringLiteral("главный ключ .*master\\.key» — не обычный файл")}
            << false << false;
        // Each would block SQLite's open or refuse the hive at every start.
        const std::pair<const char*, Fault> companions[] = {
            {"-journal", Fault::pipe},      {"-wal", Fault::pipe},
            {"-shm", Fault::pipe},          {".lock", Fault::pipe},
            {".lock", Fault::folder},       {"-wal", Fault::folder},
            {"-shm", Fault::link},          {"-journal", Fault::danglingLink},
            {".lock", Fault::danglingLink}, {"-wal", Fault::danglingLink}};
        // In these rows the hive itself is intact and just a file beside it is wrong. That one is
        // moved aside, and the stored key stays in force.
        for (const auto& [suffix, fault] : companions) {
            const QString place = hivePlace + QLatin1String(suffix);
            // The name goes into a regular expression, where its dot would match any character.
            // "settings.db-wal" becomes "settings\.db\-wal".
            const QString escaped = QRegularExpression::escape(QFileInfo(place).fileName());
            QTest::newRow(qPrintable(QStringLiteral("%1 a %2").arg(suffix, faultName(fault))))
                << Damage{place, fault}
                << QStringList{escaped + QStringLiteral(" is not a regular file; moved it to")}
                << QStringList{escaped + QStringLiteral("» не был годным файлом настроек")} << true
                << true;
        }
    }

    // Names just the faults used in the companions list, to build row names such as "-wal a pipe".
    // A new kind of fault in that list needs its own case, or its rows will be called "fault".
    static QString faultName(Fault fault) {
        switch (fault) {
        case Fault::pipe:
            return QStringLiteral("pipe");
        case Fault::folder:
            return QStringLiteral("folder");
        case Fault::link:
            return QStringLiteral("link");
        case Fault::danglingLink:
            return QStringLiteral("dangling link");
        default:
            return QStringLiteral("fault");
        }
    }

    QString pathOf(const QString& place) const { return root_->filePath(place); }

    // A key stored as the program stores it, under the name the program runs by,
    // then the damage done with the hive closed.
    void prepare(const Damage& damage, const QString& programName) {
        const QString keyPath = QStringLiteral("Software\\%1\\Key").arg(programName);
        const QString positionPath = QStringLiteral("Software\\%1\\Position").arg(programName);
        {
            // Takes the messages of this first store, which creates the master key, so they don't
            // mix with those the test judges later.
            const test_support::MessageRecorder quietAboutTheFirstMasterKey;
            QVERIFY(settings::storeKey(settings::HKEY_CURRENT_USER, keyPath, storedKey));
            settings::SaveDwordValue(settings::HKEY_CURRENT_USER, positionPath,
                                     QStringLiteral("MeWidth"), 8000);
        }
        // Must come before the damage: the files may not change under an open hive, and the window
        // has to open the hive afresh to meet the fault.
        platform::RegistryHive::resetForTests();
        QVERIFY(QFileInfo(pathOf(hivePlace)).isFile());
        QVERIFY(QFileInfo(pathOf(masterKeyPlace)).isFile());
        const QString path = pathOf(damage.place);
        const QByteArray native = QFile::encodeName(path);
        // mkdir, mkfifo and link all fail on a name that is taken, so the file is removed first.
        // The faults listed here need the file's old place or contents and skip this. For a
        // companion file that does not exist there is nothing to remove.
        if (damage.fault != Fault::none && damage.fault != Fault::notADatabase &&
            damage.fault != Fault::cutShort && damage.fault != Fault::notAKey &&
            QFileInfo::exists(path)) {
            QVERIFY(QFile::remove(path));
        }
        switch (damage.fault) {
        case Fault::none:
        case Fault::missing:
            break;
        case Fault::notADatabase:
            QVERIFY(replaceFile(path, notADatabase));
            break;
        case Fault::cutShort:
            QVERIFY(cutToHalf(path));
            break;
        case Fault::folder:
            // The file inside lets verifyKeptAside check that the folder was moved with its
            // contents, not replaced by an empty one.
            QVERIFY(QDir().mkdir(path) &&
                    replaceFile(path + QStringLiteral("/inside.txt"), "kept"));
            break;
        case Fault::notAKey:
            QVERIFY(replaceFile(path, notAKey));
            break;
        case Fault::pipe:
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
            break;
        case Fault::link:
            // The target is a real file, so the link can be opened. The row shows that a link is
            // refused even when it leads somewhere.
            QVERIFY(replaceFile(root_->filePath(QStringLiteral("elsewhere")), "elsewhere"));
            QVERIFY(QFile::link(root_->filePath(QStringLiteral("elsewhere")), path));
            break;
        case Fault::danglingLink:
            // The target is never created, so a check that follows the link finds nothing although
            // the name is taken.
            QVERIFY(QFile::link(root_->filePath(QStringLiteral("nothing-here")), path));
            break;
        }
        // Remembered for the comparison after the move. isFile follows links, hence the second
        // test, and a pipe must not be opened here because reading it would block.
        damagedBytes_ = QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() ? contentsOf(path)
                                                                                 : QByteArray();
    }

    static QList<QRegularExpression> patternsOf(const QStringList& said) {
        QList<QRegularExpression> patterns;
        for (const QString& pattern : said)
            patterns.append(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
        return patterns;
    }

    // Every message expected is there, and nothing else is said about the settings.
    static void verifySaid(const QStringList& lines, const QStringList& said) {
        const QString all = lines.join(u'\n');
        // The first loop finds messages that are missing, the second messages that are too many.
        // Both are needed, since an empty said would pass the first one whatever was printed.
        for (const QRegularExpression& pattern : patternsOf(said)) {
            QVERIFY2(!lines.filter(pattern).isEmpty(),
                     qPrintable(QStringLiteral("nothing said matches «%1»; said:\n%2")
                                    .arg(pattern.pattern(), all)));
        }
        // Only lines with one of these words are judged, so unrelated output, such as a warning
        // from Qt, does not fail the test.
        const QRegularExpression aboutSettings(QStringLiteral("hive|master key|data protection"),
                                               QRegularExpression::CaseInsensitiveOption);
        for (const QString& line : lines.filter(aboutSettings)) {
            bool expected = false;
            for (const QRegularExpression& pattern : patternsOf(said))
                expected = expected || pattern.match(line).hasMatch();
            QVERIFY2(expected, qPrintable(QStringLiteral("unexpected: ") + line));
        }
    }

    // The one message box of the start-up holds every text expected.
    static void verifyTold(const QStringList& told) {
        const QStringList shown = forms::MessageBoxes::recordedForTests();
        // Several expected texts still mean one box, so the count is 0 or 1. On a mismatch
        // QCOMPARE returns, which keeps first() below from being called on an empty list.
        QCOMPARE(shown.size(), told.isEmpty() ? 0 : 1);
        for (const QString& pattern : told) {
            QVERIFY2(QRegularExpression(pattern, QRegularExpression::MultilineOption)
                         .match(shown.first())
                         .hasMatch(),
                     qPrintable(QStringLiteral("«%1» not in: %2").arg(pattern, shown.first())));
        }
    }

    // What was moved aside is whole beside the new file, and nothing else was moved.
    void verifyKeptAside(const Damage& damage, bool movedAside) const {
        const QFileInfo damaged(pathOf(damage.place));
        // QDir::System is needed to list pipes and dangling links, which Qt otherwise leaves out.
        // The pattern is built from the damaged name, so for the "-wal" rows it is
        // "settings.db-wal.damaged-*".
        const QFileInfoList aside =
            damaged.dir().entryInfoList({damaged.fileName() + QStringLiteral(".damaged-*")},
                                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QCOMPARE(aside.size(), movedAside ? 1 : 0);
        if (!movedAside)
            return;
        const QFileInfo kept = aside.first();
        switch (damage.fault) {
        case Fault::folder:
            QCOMPARE(contentsOf(kept.filePath() + QStringLiteral("/inside.txt")),
                     QByteArray("kept"));
            break;
        case Fault::pipe: {
            struct stat status {};
            // lstat looks at the entry itself without opening it, so a pipe can't block the test.
            QCOMPARE(::lstat(QFile::encodeName(kept.filePath()).constData(), &status), 0);
            QVERIFY(S_ISFIFO(status.st_mode));
            break;
        }
        case Fault::link:
        case Fault::danglingLink:
            // True for the link itself, even when its target does not exist.
            QVERIFY(kept.isSymLink());
            break;
        default:
            // Reached by the hive files that were overwritten or cut short. The copy must equal
            // the bytes that prepare recorded after doing the damage.
            QCOMPARE(contentsOf(kept.filePath()), damagedBytes_);
        }
    }

    std::unique_ptr<QTemporaryDir> root_;
    // Stays empty when the damaged place holds no regular file. verifyKeptAside checks those kinds
    // in other ways.
    QByteArray damagedBytes_;
};

TAINOSLOV_TEST_MAIN(DamagedSettingsTest)
#include "test_damaged_settings.moc"
