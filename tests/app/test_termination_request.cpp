// A request to end the program from outside (as at logout) closes it like its
// close box: the placement is stored, and it exits cleanly. No key was
// confirmed in that run, so none is stored.
#include "core_test_hooks.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"
#include "test_main.h"

#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

class TerminationRequestTest : public QObject {
    Q_OBJECT

private slots:
    void signalsCloseTheWindowAndStoreItsSettings_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalsCloseTheWindowAndStoreItsSettings() {
        QFETCH(int, signal);
        const test_support::CoreTestHooks hooks;
        QTemporaryDir root;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("c")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("d")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TAINOSLOV_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted());
        const QString hiveFile = root.filePath(QStringLiteral("c/tainoslov/settings.db"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hiveFile), 10000);
        QTest::qWait(500);

        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("c")).toUtf8());
        platform::RegistryHive::resetForTests();
        const QString position = QStringLiteral("Software\\tainoslov\\Position");
        QCOMPARE(settings::GetDwordValue(settings::HKEY_CURRENT_USER, position,
                                         QStringLiteral("MeWidth")),
                 7220);
        QVERIFY(settings::GetBinaryValue(settings::HKEY_CURRENT_USER,
                                         QStringLiteral("Software\\tainoslov\\Key"),
                                         QStringLiteral("Key"))
                    .isEmpty());
    }
};

TAINOSLOV_TEST_MAIN(TerminationRequestTest)
#include "test_termination_request.moc"
