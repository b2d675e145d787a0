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

// Frees the hive's place, with the companion files of the damaged one; false
// when the damaged file cannot be moved.
bool moveAside(const QString& file, const FileIdentity& seen, const QString& reason) {
    const std::optional<QString> target = moveAsideUnlessChanged(file, seen);
    if (!target || target->isEmpty())
        return target.has_value();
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
    return true;
}

struct Opening {
    std::optional<Connection> connection;
    Check check;
};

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

    bool held() const { return held_; }
    QString failure() const {
        return descriptor_.isOpen() ? QStringLiteral("another copy of the program holds its lock")
                                    : QStringLiteral("cannot open its lock file");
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

Opening openConnection(const QByteArray& path, int flags) {
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(
        path.constData(), &handle, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE, nullptr);
    Connection connection(handle);
    if (opened != SQLITE_OK)
        return {std::nullopt, checkOf(opened)};
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    return {std::move(connection), {}};
}

Judgement judged(const Check& check, const FileIdentity& identity) {
    return {check.health == Health::damaged ? Found::damaged : Found::unreachable, identity,
            check.reason};
}

Judgement inspectReadOnly(const QString& file, const FileIdentity& identity) {
    Opening opening = openConnection(nativePath(file), SQLITE_OPEN_READONLY);
    if (!opening.connection)
        return judged(opening.check, identity);
    Layout layout = Layout::empty;
    if (Check check = inspect(std::move(*opening.connection), &layout);
        check.health != Health::sound) {
        return judged(check, identity);
    }
    return {layout == Layout::ours ? Found::hive : Found::emptyHive, identity, {}};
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

std::unique_ptr<HiveDatabase> failed(QString* failure, const QString& file, const QString& reason) {
    *failure = file + QStringLiteral(": ") + reason;
    return nullptr;
}

// Also the companions, which reading the hive may have made with a laxer mode.
// Done before the hive is opened: closing a descriptor of ours on a file would
// drop the locks SQLite holds on it.
bool makePrivate(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        FileDescriptor descriptor(::open(nativePath(file + QLatin1String(suffix)).constData(),
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (descriptor.isOpen() && ::fstat(descriptor.get(), &status) == 0 &&
            S_ISREG(status.st_mode) && (status.st_mode & 07777) != 0600 &&
            ::fchmod(descriptor.get(), 0600) != 0) {
            return false;
        }
        if (!descriptor.isOpen() && *suffix == '\0')
            return false;
    }
    return true;
}

std::unique_ptr<HiveDatabase> openJudgedHive(const QString& file, bool layOutFirst,
                                             QString* failure) {
    if (!makePrivate(file))
        return failed(failure, file, QStringLiteral("cannot make it private"));
    Opening opening = openConnection(nativePath(file), SQLITE_OPEN_READWRITE);
    if (opening.connection) {
        opening.check =
            layOutFirst ? layOut(*opening.connection) : useWriteAheadLog(*opening.connection);
    }
    if (opening.check.health != Health::sound)
        return failed(failure, file, opening.check.reason);
    auto database = std::make_unique<HiveDatabase>(std::move(*opening.connection));
    if (Check check = database->statementsCheck(); check.health != Health::sound)
        return failed(failure, file, check.reason);
    return database;
}

// Laid out complete in a file of its own and then linked into place, so that
// nothing ever finds a hive half made, also after a crash.
bool placeNewHive(const QString& folder, const QString& file, QString* failure) {
    QByteArray temporary = nativePath(folder + QStringLiteral("/.settings.db-XXXXXX"));
    FileDescriptor descriptor(::mkstemp(temporary.data()));
    if (!descriptor.isOpen() || !descriptor.close()) {
        *failure = QStringLiteral("cannot create a file in ") + folder;
        return false;
    }
    Check check;
    {
        Opening opening = openConnection(temporary, SQLITE_OPEN_READWRITE);
        check = opening.connection ? layOut(*opening.connection) : opening.check;
    }
    const bool linked = check.health == Health::sound &&
                        ::link(temporary.constData(), nativePath(file).constData()) == 0;
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (check.health != Health::sound)
        *failure = file + QStringLiteral(": ") + check.reason;
    else if (!linked && linkError != EEXIST)
        *failure = QStringLiteral("cannot place ") + file;
    return linked || (check.health == Health::sound && linkError == EEXIST);
}

} // namespace

// A damaged file is moved aside and a new hive started in its place.
std::unique_ptr<HiveDatabase> openHive(QString* failure) {
    const QString folder = hiveFolder();
    if (!makePrivateFolder(folder)) {
        *failure = QStringLiteral("cannot make the private folder ") + folder;
        return nullptr;
    }
    const QString file = folder + u'/' + QString::fromLatin1(hiveFileName);
    const HiveLock lock(file);
    if (!lock.held())
        return failed(failure, file, lock.failure());
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Judgement judgement = judge(file);
        switch (judgement.found) {
        case Found::hive:
        case Found::emptyHive:
            return openJudgedHive(file, judgement.found == Found::emptyHive, failure);
        case Found::nothing:
            if (!placeNewHive(folder, file, failure))
                return nullptr;
            break;
        case Found::damaged:
            if (!moveAside(file, judgement.identity, judgement.reason))
                return failed(failure, file, judgement.reason);
            break;
        case Found::unreachable:
            return failed(failure, file, judgement.reason);
        }
    }
    return failed(failure, file, QStringLiteral("it keeps changing"));
}

} // namespace platform::hive
