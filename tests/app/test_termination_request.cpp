// A request to end the program from outside (as at logout) closes it like its
// close box: the placement is stored, and it exits cleanly, also when the
// request comes during a slow start or during a cipher run. No key was
// confirmed in those runs, so none is stored.
#include "lock_holders.h"
#include "main_window/termination.h"
#include "main_window_fixture.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <unistd.h>

namespace {

// Linux shows each open descriptor of a process as a link in /proc/<pid>/fd. The path given must
// match the link's target exactly, so it has to be absolute. For a process that has ended the list
// is empty and the answer is false.
bool holdsOpen(qint64 pid, const QString& file) {
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    const QFileInfoList links = descriptors.entryInfoList(QDir::AllEntries | QDir::System);
    return std::any_of(links.begin(), links.end(),
                       [&](const QFileInfo& link) { return link.symLinkTarget() == file; });
}

} // namespace

class TerminationRequestTest : public QObject {
    Q_OBJECT

private slots:
    void signalsCloseTheWindowAndStoreItsSettings_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("duringASlowStart");
        QTest::newRow("SIGTERM once the hive is there") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP once the hive is there") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM while another copy holds the hive") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP while another copy holds the hive") << int(SIGHUP) << true;
    }

    void signalsCloseTheWindowAndStoreItsSettings() {
        QFETCH(int, signal);
        QFETCH(bool, duringASlowStart);
        const test_support::CoreTestHooks hooks;
        QTemporaryDir root;
        const QString configHome = root.filePath(QStringLiteral("c"));
        // Only the program gets these folders for now. The test process switches to the same
        // configuration folder further down, when it reads the result.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("d")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString hiveFolder = configHome + QStringLiteral("/tainoslov");
        const QString lockFile = hiveFolder + QStringLiteral("/settings.db.lock");
        std::optional<test_support::FlockHolder> lock;
        if (duringASlowStart) {
            // The folder is made here because the lock is taken before the program has run and
            // could create it.
            QVERIFY(QDir().mkpath(hiveFolder));
            QVERIFY(QFile::setPermissions(hiveFolder,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            lock.emplace(lockFile);
            // The lock must be held before the program starts, or the start might slip through
            // without waiting.
            QVERIFY(lock->waitUntilHeld());
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TAINOSLOV_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted());
        if (duringASlowStart) {
            // Looks at the program's own descriptors, so the holder's does not count. Once the
            // lock file is open there, the start has reached the lock, and the signal arrives in
            // the middle of it.
            QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(program.processId(), lockFile), 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hiveFolder + QStringLiteral("/settings.db")),
                                     10000);
        }

        ::kill(pid_t(program.processId()), signal);
        // Released only after the signal was sent, so the request falls into the slow start. The
        // program then needs the hive free to store its placement.
        if (lock)
            lock->release();
        QVERIFY(program.waitForFinished(10000));
        // A signal left to its default action would give CrashExit. NormalExit with code 0 shows
        // that the program handled the request and returned by itself.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
        // Makes the reads below open the hive in the folder just set, not one this process may
        // have used before.
        platform::RegistryHive::resetForTests();
        const QString position = QStringLiteral("Software\\tainoslov\\Position");
        // The root was empty at first and the test writes no settings, so this width can come only
        // from the program's run.
        QCOMPARE(settings::GetDwordValue(settings::HKEY_CURRENT_USER, position,
                                         QStringLiteral("MeWidth")),
                 7220);
        QVERIFY(settings::GetBinaryValue(settings::HKEY_CURRENT_USER,
                                         QStringLiteral("Software\\tainoslov\\Key"),
                                         QStringLiteral("Key"))
                    .isEmpty());
    }

    // A close stops a run and keeps the window; a logout must still end the program.
    void aSignalDuringARunStopsItAndEndsTheProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void aSignalDuringARunStopsItAndEndsTheProgram() {
        QFETCH(int, signal);
        QTemporaryDir configHome;
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        const test_support::TestHooks hooks;
        {
            const test_support::OpenMainWindow window;
            // Must come before the signal is sent: by default SIGTERM and SIGHUP end a process,
            // which here would be the test itself.
            main_window::endOnTerminationRequest(*window);
            window->Text1->setText(QString(300, u'r'));
            // The timer can't fire until events are processed, which first happens after click has
            // begun its work, so the signal meets the run and not an idle window. With the window
            // as context, the timer is dropped if the window goes first.
            QTimer::singleShot(0, &*window, [signal] { ::kill(::getpid(), signal); });
            window.click(main_window::Command::encryptOrDecrypt);
            // A stopped run must leave no partial result behind.
            QCOMPARE(window->Text2->text(), QString());
            // The window may close only after click has returned, so this keeps processing events
            // until it is unloaded.
            QTRY_VERIFY(!window->isLoaded());
        }
        // Counted after the window object is gone, so an end reported a second time during its
        // destruction would show as 2.
        QCOMPARE(hooks.programEnds(), 1);
    }
};

TAINOSLOV_TEST_MAIN(TerminationRequestTest)
#include "test_termination_request.moc"
