// The settings hive or the master key file damaged, missing or replaced by a
// folder: the main window still starts, ciphers with the default key and says on
// standard error what it did; nothing damaged is deleted. Once in this process,
// once as the real program.
#include "cipher/apply_cipher.h"
#include "forms/message_boxes.h"
#include "key_dialog/current_key.h"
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

using main_window::Command;
using test_support::OpenMainWindow;

namespace {

enum class Damage {
    none,
    hiveNotADatabase,
    hiveCutShort,
    hiveAFolder,
    hiveMissing,
    masterKeyNotAKey,
    masterKeyMissing,
    masterKeyAFolder,
};

const QString storedKey = QStringLiteral("Сохранённый ключ");
const QString plainText = QStringLiteral("Съешь же ещё этих мягких французских булок.");
const QByteArray notADatabase = "These are notes, not settings.\n";
const QByteArray notAKey = "not a key\n";

bool damagesTheHive(Damage damage) {
    return damage == Damage::hiveNotADatabase || damage == Damage::hiveCutShort ||
           damage == Damage::hiveAFolder || damage == Damage::hiveMissing;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool replaceFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool cutToHalf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(file.size() / 2);
}

bool replaceByFolder(const QString& path) {
    return QFile::remove(path) && QDir().mkdir(path) &&
           replaceFile(path + QStringLiteral("/inside.txt"), "kept");
}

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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        process_.setReadChannel(QProcess::StandardError);
        process_.start(QStringLiteral(TAINOSLOV_PROGRAM), QStringList());
    }
    ~RunningProgram() {
        process_.kill();
        process_.waitForFinished();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    QProcess* operator->() { return &process_; }

    // Collects standard error until every pattern is matched or the time is up.
    void waitForErrorLinesMatching(const QList<QRegularExpression>& patterns, int timeoutMs) {
        const auto allMatched = [&] {
            for (const QRegularExpression& pattern : patterns) {
                if (errorLines_.filter(pattern).isEmpty())
                    return false;
            }
            return true;
        };
        QDeadlineTimer deadline(timeoutMs);
        while (!allMatched() && !deadline.hasExpired() && process_.state() == QProcess::Running) {
            process_.waitForReadyRead(int(deadline.remainingTime()));
            takeErrorLines();
        }
    }
    // A crash ends it by another signal than the one asked for; a crash exit
    // reports the signal as its code.
    bool endedOnRequest() const {
        if (process_.exitStatus() == QProcess::NormalExit)
            return process_.exitCode() == 0;
        return process_.exitCode() == SIGTERM;
    }
    QStringList takeErrorLines() {
        errorLines_ += QString::fromLocal8Bit(process_.readAllStandardError()).split(u'\n');
        errorLines_.removeAll(QString());
        return errorLines_;
    }

private:
    QProcess process_;
    QStringList errorLines_;
};

} // namespace

Q_DECLARE_METATYPE(Damage)

class DamagedSettingsTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void initTestCase() { qputenv("TAINOSLOV_CODEPAGE", "windows-1251"); }

    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_->filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root_->filePath(QStringLiteral("data"))));
        hooks_.emplace();
    }

    void cleanup() {
        hooks_.reset();
        root_.reset();
    }

    void theWindowCiphersWithTheDefaultKey_data() { damageTable(); }
    void theWindowCiphersWithTheDefaultKey() {
        QFETCH(Damage, damage);
        QFETCH(QStringList, said);
        QFETCH(bool, movedAside);
        prepare(damage, platform::executableName());
        if (QTest::currentTestFailed())
            return;
        const QString keyInForce = damage == Damage::none ? storedKey : key_dialog::DefaultKey();

        QStringList lines;
        {
            const test_support::MessageRecorder recorder;
            OpenMainWindow window;
            QVERIFY(window->isLoaded());
            QCOMPARE(key_dialog::CurrentKey, keyInForce);
            window.clickInto(window->Text1);
            test_support::typeText(window->Text1, plainText);
            window.click(Command::encryptOrDecrypt);
            QCOMPARE(window->Text2->text(), encrypted(plainText, keyInForce));
            lines = test_support::MessageRecorder::messages();
        }

        verifySaid(lines, said);
        verifyKeptAside(damage, movedAside);
    }

    void theProgramStartsAndSaysWhatItDid_data() { damageTable(); }
    void theProgramStartsAndSaysWhatItDid() {
        QFETCH(Damage, damage);
        QFETCH(QStringList, said);
        QFETCH(bool, movedAside);
        prepare(damage, QStringLiteral("tainoslov"));
        if (QTest::currentTestFailed())
            return;

        RunningProgram program;
        QVERIFY(program->waitForStarted(30000));
        program.waitForErrorLinesMatching(patternsOf(said), 30000);
        QTest::qWait(1500);
        QCOMPARE(program->state(), QProcess::Running);
        program->terminate();
        QVERIFY(program->waitForFinished(30000));
        const QStringList lines = program.takeErrorLines();
        QVERIFY2(program.endedOnRequest(),
                 qPrintable(QStringLiteral("ended with status %1, code %2")
                                .arg(int(program->exitStatus()))
                                .arg(program->exitCode())));

        verifySaid(lines, said);
        verifyKeptAside(damage, movedAside);
    }

private:
    void damageTable() {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<bool>("movedAside");
        const QString hiveMovedAside = QStringLiteral(
            "settings\\.db is not a readable database.*moved it to .*settings\\.db\\.damaged-.*"
            "started a new one");
        QTest::newRow("nothing damaged") << Damage::none << QStringList() << false;
        QTest::newRow("hive not a database")
            << Damage::hiveNotADatabase << QStringList{hiveMovedAside} << true;
        QTest::newRow("hive cut short")
            << Damage::hiveCutShort << QStringList{hiveMovedAside} << true;
        QTest::newRow("hive a folder")
            << Damage::hiveAFolder << QStringList{hiveMovedAside} << true;
        QTest::newRow("hive missing") << Damage::hiveMissing << QStringList() << false;
        QTest::newRow("master key not a key")
            << Damage::masterKeyNotAKey
            << QStringList{QStringLiteral("master key file .*master\\.key was damaged.*moved it to "
                                          ".*master\\.key\\.damaged-"),
                           QStringLiteral("made a new master key")}
            << true;
        QTest::newRow("master key missing")
            << Damage::masterKeyMissing << QStringList{QStringLiteral("made a new master key")}
            << false;
        QTest::newRow("master key a folder")
            << Damage::masterKeyAFolder
            << QStringList{QStringLiteral("master key file .*master\\.key cannot be used \\(it is "
                                          "a directory\\)")}
            << false;
    }

    QString hiveFile() const {
        return root_->filePath(QStringLiteral("config/tainoslov/settings.db"));
    }
    QString masterKeyFile() const {
        return root_->filePath(QStringLiteral("data/tainoslov/master.key"));
    }
    QString damagedFile(Damage damage) const {
        return damagesTheHive(damage) ? hiveFile() : masterKeyFile();
    }

    // A key stored as the program stores it, under the name the program runs by,
    // then the damage done with the hive closed.
    void prepare(Damage damage, const QString& programName) {
        const QString keyPath = QStringLiteral("Software\\%1\\Key").arg(programName);
        const QString positionPath = QStringLiteral("Software\\%1\\Position").arg(programName);
        {
            const test_support::MessageRecorder quietAboutTheFirstMasterKey;
            QVERIFY(settings::storeKey(settings::HKEY_CURRENT_USER, keyPath, storedKey));
            settings::SaveDwordValue(settings::HKEY_CURRENT_USER, positionPath,
                                     QStringLiteral("MeWidth"), 8000);
        }
        platform::RegistryHive::resetForTests();
        QVERIFY(QFileInfo(hiveFile()).isFile());
        QVERIFY(QFileInfo(masterKeyFile()).isFile());
        switch (damage) {
        case Damage::none:
            break;
        case Damage::hiveNotADatabase:
            QVERIFY(replaceFile(hiveFile(), notADatabase));
            break;
        case Damage::hiveCutShort:
            QVERIFY(cutToHalf(hiveFile()));
            break;
        case Damage::hiveAFolder:
        case Damage::masterKeyAFolder:
            QVERIFY(replaceByFolder(damagedFile(damage)));
            break;
        case Damage::hiveMissing:
        case Damage::masterKeyMissing:
            QVERIFY(QFile::remove(damagedFile(damage)));
            break;
        case Damage::masterKeyNotAKey:
            QVERIFY(replaceFile(masterKeyFile(), notAKey));
            break;
        }
        damagedBytes_ = QFileInfo(damagedFile(damage)).isFile() ? contentsOf(damagedFile(damage))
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
        for (const QRegularExpression& pattern : patternsOf(said)) {
            QVERIFY2(!lines.filter(pattern).isEmpty(),
                     qPrintable(QStringLiteral("nothing said matches «%1»; said:\n%2")
                                    .arg(pattern.pattern(), all)));
        }
        const QRegularExpression aboutSettings(QStringLiteral("hive|master key|data protection"),
                                               QRegularExpression::CaseInsensitiveOption);
        for (const QString& line : lines.filter(aboutSettings)) {
            bool expected = false;
            for (const QRegularExpression& pattern : patternsOf(said))
                expected = expected || pattern.match(line).hasMatch();
            QVERIFY2(expected, qPrintable(QStringLiteral("unexpected: ") + line));
        }
    }

    // What was moved aside is whole beside the new file, and nothing else was moved.
    void verifyKeptAside(Damage damage, bool movedAside) const {
        const QFileInfo damaged(damagedFile(damage));
        const QFileInfoList aside =
            damaged.dir().entryInfoList({damaged.fileName() + QStringLiteral(".damaged-*")},
                                        QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(aside.size(), movedAside ? 1 : 0);
        if (!movedAside)
            return;
        if (damage == Damage::hiveAFolder) {
            QCOMPARE(contentsOf(aside.first().filePath() + QStringLiteral("/inside.txt")),
                     QByteArray("kept"));
        } else {
            QCOMPARE(contentsOf(aside.first().filePath()), damagedBytes_);
        }
    }

    std::unique_ptr<QTemporaryDir> root_;
    QByteArray damagedBytes_;
};

TAINOSLOV_TEST_MAIN(DamagedSettingsTest)
#include "test_damaged_settings.moc"
