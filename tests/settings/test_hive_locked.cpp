// Another program holding the hive's write lock: a write waits for a short hold
// and succeeds; a hold longer than the wait gives up on that write, the program
// goes on, and nothing stored before is lost or moved aside.
#include "core_test_hooks.h"
#include "core_test_main.h"
#include "lock_holders.h"
#include "platform/hive/sqlite_handles.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace settings;
using platform::RegistryHive;

namespace {

const QString storePath = QStringLiteral("Software\\tainoslov\\Locked");
const QByteArray keyBytes("\x01\x00\xFE\xFF", 4);

void storeEarlierValues() {
    SaveDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("MeWidth"), 7220);
    SaveStringValue(HKEY_CURRENT_USER, storePath, QStringLiteral("Title"),
                    QStringLiteral("Тайнослов"));
    SaveBinaryValue(HKEY_CURRENT_USER, storePath, QStringLiteral("Key"), keyBytes);
}

void verifyStoredValues(std::int32_t width) {
    QCOMPARE(GetDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("MeWidth")), width);
    QCOMPARE(GetStringValue(HKEY_CURRENT_USER, storePath, QStringLiteral("Title")),
             QStringLiteral("Тайнослов"));
    QCOMPARE(GetBinaryValue(HKEY_CURRENT_USER, storePath, QStringLiteral("Key")), keyBytes);
}

} // namespace

class HiveLockedTest : public QObject {
    Q_OBJECT

    std::optional<test_support::CoreTestHooks> hooks_;

private slots:
    void init() {
        configHome_ = std::make_unique<QTemporaryDir>();
        QVERIFY(configHome_->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome_->path()));
        hooks_.emplace();
    }
    void cleanup() { hooks_.reset(); }

    void writeDuringAHeldLock_data() {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("openedDuringTheHold");
        QTest::addColumn<bool>("written");
        QTest::newRow("shorter than the wait") << 500 << false << true;
        QTest::newRow("longer than the wait") << 10000 << false << false;
        QTest::newRow("longer than the wait, hive opened meanwhile") << 10000 << true << false;
    }
    void writeDuringAHeldLock() {
        QFETCH(int, holdMs);
        QFETCH(bool, openedDuringTheHold);
        QFETCH(bool, written);
        storeEarlierValues();
        if (openedDuringTheHold)
            RegistryHive::resetForTests();

        test_support::HiveLockHolder holder(QStringLiteral(SETTINGS_STORE_HELPER), holdMs);
        QVERIFY(holder.waitUntilHeld());
        SaveDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("MeWidth"), 9000);
        // Polls for the holder's end without waiting; state() alone would not notice it.
        const bool stillHeld = !holder->waitForFinished(0);
        verifyStoredValues(written ? 9000 : 7220);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(!stillHeld || holder->waitForFinished(30000));
        QCOMPARE(holder->exitStatus(), QProcess::NormalExit);
        QCOMPARE(holder->exitCode(), 0);
        if (!written)
            QVERIFY2(stillHeld, "the write waited for as long as the lock was held");

        RegistryHive::resetForTests();
        verifyStoredValues(written ? 9000 : 7220);
        if (QTest::currentTestFailed())
            return;
        const QStringList entries =
            QDir(configHome_->path() + QStringLiteral("/tainoslov")).entryList(QDir::Files);
        QVERIFY2(entries.filter(QStringLiteral("damaged")).isEmpty(),
                 qPrintable(entries.join(' ')));
        SaveDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("MeHeight"), 5000);
        QCOMPARE(GetDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("MeHeight")), 5000);
    }

    // Once a wait has run out, the writes that follow while the lock is held
    // fail at once: five writes cost one wait, so all of them fail within the
    // hold (five waits would outlast it and let the last ones through).
    void aHeldHiveCostsOneWait() {
        storeEarlierValues();
        test_support::HiveLockHolder holder(QStringLiteral(SETTINGS_STORE_HELPER),
                                            4 * platform::hive::busyWaitMs);
        QVERIFY(holder.waitUntilHeld());
        for (int width = 9001; width <= 9005; ++width)
            SaveDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("MeWidth"), width);
        QVERIFY2(!holder->waitForFinished(0), "the writes waited longer than the hold");
        verifyStoredValues(7220);
        holder.release();
        SaveDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("MeWidth"), 9006);
        verifyStoredValues(9006);
    }

private:
    std::unique_ptr<QTemporaryDir> configHome_;
};

TAINOSLOV_CORE_TEST_MAIN(HiveLockedTest)
#include "test_hive_locked.moc"
