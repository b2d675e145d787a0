// A hive that is not ours or not readable, or not a file at all, is moved
// aside as it was found and a new one started; one that cannot be reached
// fails each call without harm. The hive and its folder stay private.
#include "core_test_hooks.h"
#include "core_test_main.h"
#include "hive_test_support.h"
#include "lock_holders.h"
#include "platform/private_files.h"
#include "umask_override.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace hive_test;
using platform::HiveDisposition;

namespace {

// The first four kinds leave a regular file whose bytes can be compared after the move; the last
// two have to be recognised by their shape, so damagedHiveIsMovedAsideAndReplaced() checks them in
// branches of their own. A new kind needs a row, a case in plantDamage() and a branch that fits
// it.
enum class Damage {
    randomBytes,
    truncatedHive,
    foreignDatabase,
    foreignDatabaseOfOurVersion,
    directory,
    symbolicLink
};

} // namespace

// Lets addColumn() and QFETCH carry the enum through QVariant. The macro specialises a Qt
// template, so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Damage)

class DamagedHiveTest : public QObject {
    Q_OBJECT

    std::optional<test_support::CoreTestHooks> hooks_;

private slots:
    // QtTest runs this before every data row too, not just before every test function, so no row
    // meets a hive left by the row before it.
    void init() {
        useNewConfigHome(&configHome_);
        hooks_.emplace();
    }
    // Runs after a failed row as well. The hooks end here, while configHome_ is left alone until
    // the next init().
    void cleanup() { hooks_.reset(); }

    void hiveIsPrivateToTheUser_data();
    void hiveIsPrivateToTheUser();
    void damagedHiveIsMovedAsideAndReplaced_data();
    void damagedHiveIsMovedAsideAndReplaced();
    void everyDamagedHiveIsKept();
    void emptyFileLeftInPlaceBecomesTheHive();
    void unopenableHiveFailsCleanly();
    void aHiveThatCouldNotBeOpenedIsTriedAgainOnlyWhenAsked();
    void deadCopiesTemporariesAreRemovedHeldOnesKept();
    void aSettingsFolderLinkIsFollowedOnlyToTheUsersOwn_data();
    void aSettingsFolderLinkIsFollowedOnlyToTheUsersOwn();
    void withoutHomeTheHomeComesFromThePasswordDatabase();
    void aReplacedValueLeavesNothingInTheFile();

private:
    QString hiveFolder() const { return configHome_->path() + QStringLiteral("/tainoslov"); }
    QString hiveFile() const { return hiveFolder() + QStringLiteral("/settings.db"); }
    // Lies beside the hive folder and not in it, so the checks that list the folder do not count
    // it.
    QString linkTarget() const { return configHome_->path() + QStringLiteral("/elsewhere.db"); }
    // System and Hidden are asked for so that directories, links and special files are listed
    // along with plain ones. The glob is wide, and the expression then accepts just a stamp of
    // eight and six digits with an optional number: a name ending in "-093000" or "-093000-1"
    // counts, one ending in "-093000-wal" does not.
    QStringList damagedEntries() const {
        return QDir(hiveFolder())
            .entryList({QStringLiteral("settings.db.damaged-*")},
                       QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name)
            .filter(QRegularExpression(QStringLiteral("^settings\\.db\\.damaged-\\d{8}-\\d{6}(-"
                                                      "\\d+)?$")));
    }
    QByteArray plantDamage(Damage damage);

    std::unique_ptr<QTemporaryDir> configHome_;
};

void DamagedHiveTest::hiveIsPrivateToTheUser_data() {
    QTest::addColumn<bool>("laxLeftovers");
    QTest::newRow("first run") << false;
    // Here the folder and file already exist with wide modes, so asking for the right mode at
    // creation is not enough: opening has to tighten them.
    QTest::newRow("lax folder and file from before") << true;
}

void DamagedHiveTest::hiveIsPrivateToTheUser() {
    QFETCH(bool, laxLeftovers);
    // With a umask of 0 nothing is masked off the modes asked for at creation. A 0700 or 0600
    // found below is then the hive's own doing and not a gift of the environment the tests run in.
    const test_support::UmaskOverride laxUmask(0);
    HiveKey key = 0;
    if (laxLeftovers) {
        QCOMPARE(RegistryHive::createKey(root, "Software", &key), HiveStatus::success);
        RegistryHive::closeKey(key);
        // Drops the open hive, so that createKey() below opens it afresh and meets the loosened
        // modes.
        RegistryHive::resetForTests();
        QCOMPARE(::chmod(QFile::encodeName(hiveFolder()).constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(hiveFile()).constData(), 0666), 0);
    }
    QCOMPARE(RegistryHive::createKey(root, "Software\\Maker", &key), HiveStatus::success);
    QCOMPARE(writeValue(key, "Value", 4, QByteArray(4, '\0')), HiveStatus::success);
    RegistryHive::closeKey(key);

    QCOMPARE(permissionsOf(hiveFolder()), 0700);
    QCOMPARE(permissionsOf(hiveFile()), 0600);
    // SQLite keeps these beside a database in WAL mode and may remove them on closing, so their
    // absence is no failure. The log holds the same values as the hive, so its mode matters as
    // much.
    for (const char* companion : {"-wal", "-shm"}) {
        const QString path = hiveFile() + QLatin1String(companion);
        if (QFile::exists(path))
            QCOMPARE(permissionsOf(path), 0600);
    }
}

void DamagedHiveTest::damagedHiveIsMovedAsideAndReplaced_data() {
    QTest::addColumn<Damage>("damage");
    QTest::newRow("random bytes") << Damage::randomBytes;
    QTest::newRow("truncated hive") << Damage::truncatedHive;
    QTest::newRow("database of another program") << Damage::foreignDatabase;
    // A matching user_version must not be enough to pass for a hive; the row above leaves the
    // version at SQLite's default of 0.
    QTest::newRow("database of another program, version 1") << Damage::foreignDatabaseOfOurVersion;
    QTest::newRow("directory") << Damage::directory;
    QTest::newRow("link to a hive elsewhere") << Damage::symbolicLink;
}

// Leaves a damaged hive in place; returns the bytes it holds (empty for a directory).
QByteArray DamagedHiveTest::plantDamage(Damage damage) {
    QDir().mkpath(hiveFolder());
    QByteArray bytes;
    switch (damage) {
    case Damage::randomBytes:
        // 5000 is a multiple of 4, so the 1250 quint32 values written below cover the buffer
        // exactly.
        bytes.resize(5000);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                              bytes.size() / 4);
        break;
    // 200 values of 100 bytes put about 20,000 bytes of data into the hive, so it runs over many
    // pages. The first half still begins with SQLite's header but lacks pages the rest refers to,
    // which looks more like a database than random bytes do.
    case Damage::truncatedHive: {
        HiveKey key = 0;
        RegistryHive::createKey(root, "Software\\Maker", &key);
        for (int index = 0; index < 200; ++index)
            writeValue(key, QStringLiteral("Value%1").arg(index), 3, QByteArray(100, 'v'));
        RegistryHive::closeKey(key);
        // The hive is closed before it is read, since recent writes may still be in SQLite's log
        // and not in the main file.
        RegistryHive::resetForTests();
        QFile file(hiveFile());
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll().left(file.size() / 2);
        break;
    }
    case Damage::foreignDatabase:
    case Damage::foreignDatabaseOfOurVersion: {
        sqlite3* database = nullptr;
        sqlite3_open(QFile::encodeName(hiveFile()).constData(), &database);
        sqlite3_exec(database, "CREATE TABLE notes(text TEXT)", nullptr, nullptr, nullptr);
        if (damage == Damage::foreignDatabaseOfOurVersion)
            sqlite3_exec(database, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
        sqlite3_close(database);
        QFile file(hiveFile());
        file.open(QIODevice::ReadOnly);
        // Returns what SQLite wrote, past the common ending below, which would write the file
        // again from bytes.
        return file.readAll();
    }
    case Damage::directory:
        QDir().mkpath(hiveFile());
        // The temporary QFile creates the file and closes it at the end of the statement. Its
        // presence later shows that the directory was moved with its contents.
        QFile(hiveFile() + QStringLiteral("/inside.txt")).open(QIODevice::WriteOnly);
        return {};
    // The linked hive is a sound one, so nothing but the link can be the ground for refusing it.
    // Its mode is set to 0644 so that a tightening through the link would show.
    case Damage::symbolicLink: {
        HiveKey key = 0;
        RegistryHive::createKey(root, "Software\\Maker", &key);
        writeValue(key, QStringLiteral("Value1"), 3, QByteArray(100, 'v'));
        RegistryHive::closeKey(key);
        RegistryHive::resetForTests();
        QFile::rename(hiveFile(), linkTarget());
        ::chmod(QFile::encodeName(linkTarget()).constData(), 0644);
        QFile::link(linkTarget(), hiveFile());
        QFile file(linkTarget());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    }
    // Reached by randomBytes and truncatedHive alone. Truncate matters for the second: the whole
    // hive is still in place, and writing the half over it would leave the other half behind.
    QFile file(hiveFile());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return bytes;
}

void DamagedHiveTest::damagedHiveIsMovedAsideAndReplaced() {
    QFETCH(Damage, damage);
    const QByteArray planted = plantDamage(damage);
    RegistryHive::resetForTests();

    // Has to be set up before the call that warns. QtTest fails the test if the message does not
    // come, so this also checks that the user of the log is told where the old file went.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("settings\\.db is not a readable "
                                                           "database .* moved it to .*damaged-")));
    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, "Software\\Maker", &key), HiveStatus::success);
    QCOMPARE(writeValue(key, "Fresh", 4, QByteArray(4, '\x01')), HiveStatus::success);
    RegistryHive::closeKey(key);

    const QStringList damaged = damagedEntries();
    QCOMPARE(damaged.size(), 1);
    const QString kept = hiveFolder() + u'/' + damaged.front();
    if (damage == Damage::directory) {
        QVERIFY(QFileInfo(kept).isDir());
        QVERIFY(QFile::exists(kept + QStringLiteral("/inside.txt")));
    } else if (damage == Damage::symbolicLink) {
        // The link itself was moved, still naming its target, and the file behind it kept both its
        // bytes and its mode.
        QCOMPARE(QFileInfo(kept).symLinkTarget(), linkTarget());
        QFile file(linkTarget());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), planted);
        QCOMPARE(permissionsOf(linkTarget()), 0644);
    } else {
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), planted);
    }

    // Opening once more shows that the replacement is accepted as a hive and that "Fresh" reached
    // the disk. "Value1" was in the hives planted for truncatedHive and symbolicLink, so finding
    // it would mean old contents had come over.
    RegistryHive::resetForTests();
    QCOMPARE(RegistryHive::openKey(root, "Software\\Maker", &key), HiveStatus::success);
    QVERIFY(readValue(key, "Fresh"));
    QVERIFY(!readValue(key, "Value1"));
    RegistryHive::closeKey(key);
}

void DamagedHiveTest::everyDamagedHiveIsKept() {
    // One call swallows one message, and two hives are moved aside, hence the repeated line.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a readable")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a readable")));
    // The two rounds can fall within the same second and so get the same stamp; the second move
    // must not overwrite what the first one kept.
    for (const QByteArray& garbage : {QByteArray(3000, 'a'), QByteArray(3000, 'b')}) {
        QDir().mkpath(hiveFolder());
        QFile file(hiveFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
        // QFile buffers what is written, so the garbage is sure to be on disk for the opening
        // below once the file is closed.
        file.close();
        RegistryHive::resetForTests();
        HiveKey key = 0;
        QCOMPARE(RegistryHive::createKey(root, "Software", &key), HiveStatus::success);
        RegistryHive::closeKey(key);
        // Lets go of the new hive before the next round truncates the file under it.
        RegistryHive::resetForTests();
    }
    QByteArray keptContents;
    for (const QString& entry : damagedEntries()) {
        QFile file(hiveFolder() + u'/' + entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        keptContents += file.read(1);
    }
    // One byte of each kept file tells the rounds apart. Sorting frees the result from the order
    // of the names; had one file replaced the other, a single letter would be left.
    std::sort(keptContents.begin(), keptContents.end());
    QCOMPARE(keptContents, QByteArray("ab"));
}

// As an interrupted first start of an earlier version left it: nothing to keep.
void DamagedHiveTest::emptyFileLeftInPlaceBecomesTheHive() {
    QVERIFY(QDir().mkpath(hiveFolder()));
    QFile file(hiveFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(::chmod(QFile::encodeName(hiveFile()).constData(), 0644), 0);
    // The pattern matches any warning with text in it, so a notice of moving the file aside fails
    // the test even if the rest goes well.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, "Software", &key), HiveStatus::success);
    QCOMPARE(writeValue(key, "Value", 4, QByteArray(4, '\x07')), HiveStatus::success);
    RegistryHive::closeKey(key);
    RegistryHive::resetForTests();
    QCOMPARE(RegistryHive::openKey(root, "Software", &key), HiveStatus::success);
    const std::optional<Value> value = readValue(key, "Value");
    // Closed ahead of the checks, because a failing QVERIFY returns at once and would leave the
    // key open.
    RegistryHive::closeKey(key);
    QVERIFY(value);
    QCOMPARE(value->data, QByteArray(4, '\x07'));
    QVERIFY(damagedEntries().isEmpty());
    QCOMPARE(permissionsOf(hiveFile()), 0600);
}

void DamagedHiveTest::unopenableHiveFailsCleanly() {
    // A regular file stands where a parent folder is needed. Making a folder below it fails for
    // every user, root included, which taking away permissions would not ensure.
    const QString blocker = configHome_->path() + QStringLiteral("/blocker");
    QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker + QStringLiteral("/config")));
    RegistryHive::resetForTests();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("hive unavailable")));
    // 77 is a mark: finding 0 afterwards proves that the failing call wrote the key and did not
    // just leave it as it was.
    HiveKey key = 77;
    auto disposition = HiveDisposition{};
    QVERIFY(RegistryHive::createKey(root, "Software", &key, &disposition) != HiveStatus::success);
    QCOMPARE(key, HiveKey{0});
    QCOMPARE(disposition, HiveDisposition{});
    // The first failure has been logged by now; from here on the same warning again fails the
    // test, so later calls have to fail silently.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("hive unavailable")));
    key = 77;
    QVERIFY(RegistryHive::openKey(root, "Software", &key) != HiveStatus::success);
    QCOMPARE(key, HiveKey{0});
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    QVERIFY(RegistryHive::queryValue(root, "Name", &type, nullptr, &size) != HiveStatus::success);
    QVERIFY(writeValue(root, "Name", 1, "x") != HiveStatus::success);
    QCOMPARE(RegistryHive::openKeyCount(), std::size_t{0});

    // With a usable folder and a reset the same process can open a hive, so the earlier failure
    // leaves nothing lasting behind.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome_->path()));
    RegistryHive::resetForTests();
    QCOMPARE(RegistryHive::createKey(root, "Software", &key), HiveStatus::success);
    RegistryHive::closeKey(key);
}

// Another copy stuck with the hive's lock costs one bounded wait: the calls
// after it fail at once, also once the lock is free, until a write is asked for.
void DamagedHiveTest::aHiveThatCouldNotBeOpenedIsTriedAgainOnlyWhenAsked() {
    // The hive is laid out first, so that the opening under test meets the lock on an existing
    // hive and not during a first start.
    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, "Software", &key), HiveStatus::success);
    RegistryHive::closeKey(key);
    RegistryHive::resetForTests();
    test_support::FlockHolder holder(hiveFolder() + QStringLiteral("/settings.db.lock"));
    // Without this wait openKey() could get the lock before the holder does, and the test would
    // pass or fail by chance.
    QVERIFY(holder.waitUntilHeld());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("hive unavailable")));
    QCOMPARE(RegistryHive::openKey(root, "Software", &key), HiveStatus::storageFailed);
    const std::optional<QString> reason = RegistryHive::unavailableReason();
    QVERIFY(reason);
    QVERIFY2(reason->contains(QStringLiteral("другая копия программы")), qPrintable(*reason));
    holder.release();
    QCOMPARE(RegistryHive::openKey(root, "Software", &key), HiveStatus::storageFailed);

    // This call is the asking. It lets openKey() try again, and once that succeeds the reason is
    // gone.
    RegistryHive::retryOpening();
    QCOMPARE(RegistryHive::openKey(root, "Software", &key), HiveStatus::success);
    RegistryHive::closeKey(key);
    QVERIFY(!RegistryHive::unavailableReason());
}

// A copy killed while it laid out a first hive leaves its temporary; one that
// another process still holds is being laid out and stays.
void DamagedHiveTest::deadCopiesTemporariesAreRemovedHeldOnesKept() {
    const QString folder = hiveFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString dead = folder + QStringLiteral("/.settings.db-Dead01");
    const QString held = folder + QStringLiteral("/.settings.db-Held01");
    for (const QString& path : {dead, held})
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    // Both files are empty and lie side by side, so it is the lock that spares this one.
    test_support::FlockHolder holder(held);
    QVERIFY(holder.waitUntilHeld());

    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, "Software", &key), HiveStatus::success);
    RegistryHive::closeKey(key);
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(held));
}

void DamagedHiveTest::aSettingsFolderLinkIsFollowedOnlyToTheUsersOwn_data() {
    QTest::addColumn<bool>("anotherUsers");
    QTest::newRow("to a folder of the user's own") << false;
    QTest::newRow("to a folder of another user") << true;
}

// Dotfiles kept elsewhere are linked in; the link's target is what is judged.
void DamagedHiveTest::aSettingsFolderLinkIsFollowedOnlyToTheUsersOwn() {
    QFETCH(bool, anotherUsers);
    const QString target = configHome_->path() + QStringLiteral("/dotfiles/tainoslov");
    QVERIFY(QDir().mkpath(target));
    const QByteArray nativeTarget = QFile::encodeName(target);
    // 0755 is a mode the hive would not leave on a folder of its own: it has to become 0700 for
    // the user's own target and stay as it is for another's.
    QCOMPARE(::chmod(nativeTarget.constData(), 0755), 0);
    // Giving a folder away normally takes privilege; where it is refused, the comparison fails the
    // test here. The uid is the current one plus 4242, so it differs from the user's own.
    if (anotherUsers)
        QCOMPARE(::chown(nativeTarget.constData(), ::getuid() + 4242, ::getgid()), 0);
    QVERIFY(QFile::link(target, hiveFolder()));

    if (anotherUsers)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("hive unavailable")));
    HiveKey key = 0;
    const HiveStatus status = RegistryHive::createKey(root, "Software", &key);
    RegistryHive::closeKey(key);
    // A linked folder stays linked in both rows, unlike a link in place of the hive file, which is
    // moved aside.
    QVERIFY(QFileInfo(hiveFolder()).isSymLink());
    if (anotherUsers) {
        QCOMPARE(status, HiveStatus::storageFailed);
        QVERIFY2(
            RegistryHive::unavailableReason()->contains(QStringLiteral("другого пользователя")),
            qPrintable(*RegistryHive::unavailableReason()));
        QCOMPARE(permissionsOf(target), 0755);
        // Hidden entries are listed too, so a temporary or lock file left in the other user's
        // folder would be noticed.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        return;
    }
    QCOMPARE(status, HiveStatus::success);
    QCOMPARE(permissionsOf(target), 0700);
    QVERIFY(QFileInfo(target + QStringLiteral("/settings.db")).isFile());
}

// Only the lookup is tried: the home it names is the real one.
void DamagedHiveTest::withoutHomeTheHomeComesFromThePasswordDatabase() {
    const QByteArray home = qgetenv("HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const QString folder =
        platform::userFolder("XDG_CONFIG_HOME", ".config", QStringLiteral("tainoslov"));
    // The environment is put back before the first check that could return early, so that a
    // failure here does not leave the process without a home.
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", configHome);
    // getpwuid() may reuse one static record for each call, so it is called after userFolder() and
    // read straight away.
    const passwd* entry = ::getpwuid(::getuid());
    QVERIFY(entry);
    // cleanPath() evens out doubled slashes: a home of "/" gives "//.config/tainoslov", which
    // becomes "/.config/tainoslov".
    QCOMPARE(folder, QDir::cleanPath(QFile::decodeName(entry->pw_dir) +
                                     QStringLiteral("/.config/tainoslov")));
}

// By default SQLite can leave replaced bytes in free parts of a page or in its log. The new value
// has the length of the old one, and every file of the folder is searched, hidden ones included.
void DamagedHiveTest::aReplacedValueLeavesNothingInTheFile() {
    const QByteArray secret = QByteArrayLiteral("a replaced secret, 0123456789");
    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, "Software", &key), HiveStatus::success);
    QCOMPARE(writeValue(key, "Key", 3, secret), HiveStatus::success);
    QCOMPARE(writeValue(key, "Key", 3, QByteArray(secret.size(), 'x')), HiveStatus::success);
    RegistryHive::closeKey(key);
    // Closes the hive before the files are read, so that the search sees the state left on disk.
    RegistryHive::resetForTests();
    const QDir folder(hiveFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(secret), qPrintable(name));
    }
}

TAINOSLOV_CORE_TEST_MAIN(DamagedHiveTest)
#include "test_damaged_hive.moc"
