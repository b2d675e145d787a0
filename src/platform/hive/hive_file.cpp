#include "platform/hive/hive_file.h"

#include "platform/hive/schema.h"
#include "platform/private_files.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <QtGlobal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>

namespace platform::hive {

namespace {

constexpr int busyTimeoutMs = 5000;
// Long enough for another copy to judge and open the hive through a busy wait of its own.
constexpr int lockTimeoutMs = 3 * busyTimeoutMs;
const char* const hiveFolderName = "tainoslov";
const char* const hiveFileName = "settings.db";
const char* const companionSuffixes[] = {"-wal", "-shm", "-journal"};

QString hiveFolder() {
    return userFolder("XDG_CONFIG_HOME", ".config", QString::fromLatin1(hiveFolderName));
}

// Frees the hive's place, with the companion files of the damaged one.
Result<> moveAside(const QString& file, const FileIdentity& seen, const QString& reason) {
    const Result<QString> target = moveAsideUnlessChanged(file, seen);
    if (!target)
        return target.failure();
    if (target->isEmpty())
        return {};
    for (const char* suffix : companionSuffixes) {
        const QString companion = file + QLatin1String(suffix);
        if (pathExists(companion)) {
            std::rename(nativePath(companion).constData(),
                        nativePath(*target + QLatin1String(suffix)).constData());
        }
    }
    qWarning("Settings hive %s is not a readable database (%s); moved it to %s and started a "
             "new one.",
             qPrintable(file), qPrintable(reason), qPrintable(*target));
    return {};
}

// Held by every copy of the program while it judges, creates and opens the
// hive, so that none judges a hive that another is still laying out.
class HiveLock {
public:
    explicit HiveLock(const QString& file)
        : descriptor_(::open(nativePath(file + QStringLiteral(".lock")).constData(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
        const QDeadlineTimer deadline(lockTimeoutMs);
        while (descriptor_.isOpen() && !held_ && !deadline.hasExpired()) {
            held_ = ::flock(descriptor_.get(), LOCK_EX | LOCK_NB) == 0;
            if (!held_)
                QThread::msleep(1);
        }
    }
    ~HiveLock() {
        if (held_)
            ::flock(descriptor_.get(), LOCK_UN);
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    Result<> taken() const {
        if (held_)
            return {};
        return Failure{descriptor_.isOpen()
                           ? QStringLiteral("another copy of the program holds its lock")
                           : QStringLiteral("cannot open its lock file")};
    }

private:
    FileDescriptor descriptor_;
    bool held_ = false;
};

enum class Found { nothing, hive, emptyHive, damaged, unreachable };

struct Judgement {
    Found found = Found::nothing;
    FileIdentity identity;
    QString reason;
};

Result<Connection> openConnection(const QByteArray& path, int flags) {
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(
        path.constData(), &handle, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE, nullptr);
    Connection connection(handle);
    if (opened != SQLITE_OK)
        return checkOf(opened).failure();
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    return connection;
}

Judgement judged(const Failure& failure, const FileIdentity& identity) {
    return {failure.damaged ? Found::damaged : Found::unreachable, identity, failure.reason};
}

Judgement inspectReadOnly(const QString& file, const FileIdentity& identity) {
    Result<Connection> connection = openConnection(nativePath(file), SQLITE_OPEN_READONLY);
    if (!connection)
        return judged(connection.failure(), identity);
    const Result<Layout> layout = inspect(std::move(*connection));
    if (!layout)
        return judged(layout.failure(), identity);
    return {*layout == Layout::ours ? Found::hive : Found::emptyHive, identity, {}};
}

// Reading a file whose header asks for a write-ahead log makes its companions;
// those made only to judge a damaged file go again, so that it is moved as found.
Judgement judgeDatabase(const QString& file, const FileIdentity& identity) {
    QStringList madeHere;
    for (const char* suffix : {"-wal", "-shm"}) {
        if (!pathExists(file + QLatin1String(suffix)))
            madeHere.append(file + QLatin1String(suffix));
    }
    const Judgement judgement = inspectReadOnly(file, identity);
    if (judgement.found == Found::damaged) {
        for (const QString& companion : madeHere)
            ::unlink(nativePath(companion).constData());
    }
    return judgement;
}

// Looks at whatever stands at the hive's place without following or changing it.
Judgement judge(const QString& file) {
    struct stat status {};
    if (::lstat(nativePath(file).constData(), &status) != 0) {
        return {errno == ENOENT ? Found::nothing : Found::unreachable,
                {},
                QStringLiteral("cannot look at it")};
    }
    const FileIdentity identity{status.st_dev, status.st_ino};
    if (S_ISLNK(status.st_mode))
        return {Found::damaged, identity, QStringLiteral("a symbolic link")};
    if (!S_ISREG(status.st_mode))
        return {Found::damaged, identity, QStringLiteral("not a file")};
    return judgeDatabase(file, identity);
}

Failure at(const QString& file, const QString& reason) {
    return Failure{file + QStringLiteral(": ") + reason};
}

// Also the companions, which reading the hive may have made with a laxer mode.
// Done before the hive is opened: closing a descriptor of ours on a file would
// drop the locks SQLite holds on it.
Result<> makePrivate(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        FileDescriptor descriptor(::open(nativePath(file + QLatin1String(suffix)).constData(),
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (descriptor.isOpen() && ::fstat(descriptor.get(), &status) == 0 &&
            S_ISREG(status.st_mode) && (status.st_mode & 07777) != 0600 &&
            ::fchmod(descriptor.get(), 0600) != 0) {
            return at(file, QStringLiteral("cannot make it private"));
        }
        if (!descriptor.isOpen() && *suffix == '\0')
            return at(file, QStringLiteral("cannot make it private"));
    }
    return {};
}

Result<std::unique_ptr<HiveDatabase>> openJudgedHive(const QString& file, bool layOutFirst) {
    if (const Result<> made = makePrivate(file); !made)
        return made.failure();
    Result<Connection> connection = openConnection(nativePath(file), SQLITE_OPEN_READWRITE);
    if (!connection)
        return at(file, connection.failure().reason);
    if (const Result<> ready = layOutFirst ? layOut(*connection) : useWriteAheadLog(*connection);
        !ready) {
        return at(file, ready.failure().reason);
    }
    auto database = std::make_unique<HiveDatabase>(std::move(*connection));
    if (const Result<> prepared = database->statementsCheck(); !prepared)
        return at(file, prepared.failure().reason);
    return database;
}

// Laid out complete in a file of its own and then linked into place, so that
// nothing ever finds a hive half made, also after a crash.
// A hive placed meanwhile by another copy of the program is as good as ours.
Result<> placeNewHive(const QString& folder, const QString& file) {
    QByteArray temporary = nativePath(folder + QStringLiteral("/.settings.db-XXXXXX"));
    FileDescriptor descriptor(::mkstemp(temporary.data()));
    if (!descriptor.isOpen() || !descriptor.close())
        return Failure{QStringLiteral("cannot create a file in ") + folder};
    Result<> laidOut;
    {
        Result<Connection> connection = openConnection(temporary, SQLITE_OPEN_READWRITE);
        laidOut = connection ? layOut(*connection) : Result<>(connection.failure());
    }
    const bool linked = laidOut && ::link(temporary.constData(), nativePath(file).constData()) == 0;
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (!laidOut)
        return at(file, laidOut.failure().reason);
    if (!linked && linkError != EEXIST)
        return Failure{QStringLiteral("cannot place ") + file};
    return {};
}

} // namespace

// A damaged file is moved aside and a new hive started in its place.
Result<std::unique_ptr<HiveDatabase>> openHive() {
    const QString folder = hiveFolder();
    if (const Result<> made = makePrivateFolder(folder); !made)
        return made.failure();
    const QString file = folder + u'/' + QString::fromLatin1(hiveFileName);
    const HiveLock lock(file);
    if (const Result<> taken = lock.taken(); !taken)
        return at(file, taken.failure().reason);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Judgement judgement = judge(file);
        switch (judgement.found) {
        case Found::hive:
        case Found::emptyHive:
            return openJudgedHive(file, judgement.found == Found::emptyHive);
        case Found::nothing:
            if (const Result<> placed = placeNewHive(folder, file); !placed)
                return placed.failure();
            break;
        case Found::damaged:
            if (!moveAside(file, judgement.identity, judgement.reason))
                return at(file, judgement.reason);
            break;
        case Found::unreachable:
            return at(file, judgement.reason);
        }
    }
    return at(file, QStringLiteral("it keeps changing"));
}

} // namespace platform::hive
