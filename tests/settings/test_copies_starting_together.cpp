// Several copies of the program started at the same moment on a first run: the
// one that creates the hive and those that find it being created must all end
// up in the same hive, with nothing moved aside and every copy's last write kept.
#include "core_test_hooks.h"
#include "core_test_main.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <memory>
#include <optional>

using namespace settings;
using platform::RegistryHive;

namespace {

constexpr int rounds = 40;
constexpr std::array<char, 4> letters = {'A', 'B', 'C', 'D'};
// Copies of the program never start at quite the same moment: one may find the
// hive while another is laying it out.
constexpr int startSpreadMicroseconds = 3000;
const QString positionPath = QStringLiteral("Software\\tainoslov\\Position");

struct Copy {
    char letter;
    std::unique_ptr<QProcess> process;
};

std::array<Copy, letters.size()> startCopies(int last) {
    std::array<Copy, letters.size()> copies;
    for (std::size_t index = 0; index < letters.size(); ++index) {
        copies[index].letter = letters[index];
        copies[index].process = std::make_unique<QProcess>();
        const int delay = QRandomGenerator::global()->bounded(startSpreadMicroseconds);
        copies[index].process->start(QStringLiteral(SETTINGS_STORE_HELPER),
                                     {QStringLiteral("first-run"), QString(QChar(letters[index])),
                                      QString::number(last), QString::number(delay)});
    }
    return copies;
}

} // namespace

class CopiesStartingTogetherTest : public QObject {
    Q_OBJECT

    std::optional<test_support::CoreTestHooks> hooks_;

private slots:
    void init() { hooks_.emplace(); }
    void cleanup() { hooks_.reset(); }

    void firstRunKeepsEveryCopysSettings() {
        for (int round = 1; round <= rounds; ++round) {
            runRound(round);
            if (QTest::currentTestFailed())
                return;
        }
    }

private:
    void runRound(int round) {
        const QTemporaryDir configHome;
        QVERIFY(configHome.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
        std::array<Copy, letters.size()> copies = startCopies(round);
        for (Copy& copy : copies) {
            QVERIFY(copy.process->waitForReadyRead(30000));
            QCOMPARE(copy.process->readLine().trimmed(), QByteArray("ready"));
        }
        // Released all at once, so that each finds the folder as empty as the others do.
        for (Copy& copy : copies) {
            copy.process->write("go\n");
            QVERIFY(copy.process->waitForBytesWritten(30000));
        }
        QString errors;
        for (Copy& copy : copies) {
            QVERIFY(copy.process->waitForFinished(30000));
            QCOMPARE(copy.process->exitCode(), 0);
            errors += QString::fromLocal8Bit(copy.process->readAllStandardError());
        }

        const QStringList damaged =
            QDir(configHome.path() + QStringLiteral("/tainoslov"))
                .entryList({QStringLiteral("*damaged*")}, QDir::AllEntries | QDir::System);
        QVERIFY2(
            damaged.isEmpty(),
            qPrintable(
                QStringLiteral("round %1: %2\n%3").arg(round).arg(damaged.join(u' '), errors)));
        QVERIFY2(errors.isEmpty(),
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(errors)));
        const QStringList leftOver =
            QDir(configHome.path() + QStringLiteral("/tainoslov"))
                .entryList({QStringLiteral(".settings.db-*")}, QDir::AllEntries | QDir::Hidden);
        QVERIFY2(leftOver.isEmpty(),
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(leftOver.join(u' '))));
        RegistryHive::resetForTests();
        for (const Copy& copy : copies) {
            const QString name = QStringLiteral("Copy%1").arg(QChar(copy.letter));
            QVERIFY2(
                GetDwordValue(HKEY_CURRENT_USER, positionPath, name) == round,
                qPrintable(QStringLiteral("round %1: %2 lost\n%3").arg(round).arg(name, errors)));
        }
        RegistryHive::resetForTests();
    }
};

TAINOSLOV_CORE_TEST_MAIN(CopiesStartingTogetherTest)
#include "test_copies_starting_together.moc"
