#include "platform/hive/hive_file.h"

#include "platform/hive/schema.h"
#include "platform/private_files.h"
#include "platform/settings_notices.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QtGlobal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>

namespace platform::hive {

namespace {

// Long enough for another copy to judge, lay out and open the hive, which takes
// it milliseconds; a copy that holds the lock longer is stuck, and the window
// must not wait for it.
constexpr int lockTimeoutMs = 2000;
const char* const hiveFolderName = "tainoslov";
const char* const hiveFileName = "settings.db";
const char* const lockSuffix = ".lock";
const char* const companionSuffixes[] = {"-wal", "-shm", "-journal"};
const char* const temporaryPrefix = ".settings.db-";

QString hiveFolder() {
    return userFolder("XDG_CONFIG_HOME", ".config", QString::fromLatin1(hiveFolderName));
}

Failure at(const QString& file, const QString& reason) {
    return Failure{file + QStringLiteral(": ") + reason};
}

void tellMovedAside(const QString& file, const QString& target) {
    noteForTheUser(QStringLiteral("«%1» не был годным файлом настроек; он перенесён в «%2».")
                       .arg(file, target));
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
    tellMovedAside(file, *target);
    return {};
}

// A folder, a link or a pipe where SQLite or the lock expects a file of ours
// would block an open or refuse it at every start: it goes aside, as a damaged
// hive does; the command line only refuses it.
Result<> clearNonRegular(const QString& path) {
    struct stat status {};
    if (::lstat(nativePath(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    if (settingsFoldersKeptUnchanged())
        return at(path, QStringLiteral("это не обычный файл"));
    const Result<QString> target = moveAsideUnlessChanged(path, {status.st_dev, status.st_ino});
    if (!target)
        return at(path, QStringLiteral("это не обычный файл, и его не удалось убрать"));
    if (!target->isEmpty()) {
        qWarning("%s is not a regular file; moved it to %s.", qPrintable(path),
                 qPrintable(*target));
        tellMovedAside(path, *target);
    }
    return {};
}

// Held by every copy of the program while it judges, creates and opens the
// hive, so that none judges a hive that another is still laying out. The
// command line, which changes nothing, shares it and makes no lock file.
class HiveLock {
public:
    explicit HiveLock(const QString& file) : descriptor_(openLockFile(file)) {
        if (!descriptor_.isOpen()) {
            held_ = settingsFoldersKeptUnchanged() && errno == ENOENT;
            return;
        }
        struct stat status {};
        if (::fstat(descriptor_.get(), &status) != 0 || !S_ISREG(status.st_mode))
            return;
        const int mode = settingsFoldersKeptUnchanged() ? LOCK_SH : LOCK_EX;
        const QDeadlineTimer deadline(lockTimeoutMs);
        while (!held_ && !deadline.hasExpired()) {
            held_ = ::flock(descriptor_.get(), mode | LOCK_NB) == 0;
            if (!held_)
                QThread::msleep(1);
        }
        holderSeen_ = !held_;
    }
    ~HiveLock() {
        if (held_ && descriptor_.isOpen())
            ::flock(descriptor_.get(), LOCK_UN);
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    Result<> taken() const {
        if (held_)
            return {};
        return Failure{holderSeen_ ? QStringLiteral("его блокировку держит другая копия программы")
                                   : QStringLiteral("его файл блокировки недоступен")};
    }

private:
    static int openLockFile(const QString& file) {
        const int flags = settingsFoldersKeptUnchanged() ? O_RDONLY : O_RDWR | O_CREAT;
        return ::open(nativePath(file).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      0600);
    }

    FileDescriptor descriptor_;
    bool held_ = false;
    bool holderSeen_ = false;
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
    waitBoundedWhenBusy(handle);
    return connection;
}

// Without a write-ahead log there is no copy of the program writing: the file
// is read as it is, without the companions that reading would make beside it.
Result<Connection> openForReading(const QString& file) {
    if (!settingsFoldersKeptUnchanged() || pathExists(file + QStringLiteral("-wal")))
        return openConnection(nativePath(file), SQLITE_OPEN_READONLY);
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(file, "/") + "?immutable=1";
    return openConnection(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

Judgement judged(const Failure& failure, const FileIdentity& identity) {
    return {failure.damaged ? Found::damaged : Found::unreachable, identity, failure.reason};
}

Judgement inspectReadOnly(const QString& file, const FileIdentity& identity) {
    Result<Connection> connection = openForReading(file);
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
                QStringLiteral("на него не удалось посмотреть")};
    }
    const FileIdentity identity{status.st_dev, status.st_ino};
    if (S_ISLNK(status.st_mode))
        return {Found::damaged, identity, QStringLiteral("это символическая ссылка")};
    if (!S_ISREG(status.st_mode))
        return {Found::damaged, identity, QStringLiteral("это не файл")};
    return judgeDatabase(file, identity);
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
            return at(file, QStringLiteral("его не удалось закрыть от других"));
        }
        if (!descriptor.isOpen() && *suffix == '\0')
            return at(file, QStringLiteral("его не удалось закрыть от других"));
    }
    return {};
}

// Replaced values leave nothing in the file's free pages, whatever SQLite's
// build chose as its default.
Result<> eraseWhatIsReplaced(const Connection& connection) {
    const Result<QByteArray> set = readSingle(connection, "PRAGMA secure_delete = ON");
    if (!set)
        return set.failure();
    if (*set != "1")
        return Failure{QStringLiteral("SQLite не затирает заменённые данные")};
    return {};
}

Result<std::unique_ptr<HiveDatabase>> openJudgedHive(const QString& file, bool layOutFirst) {
    if (const Result<> made = makePrivate(file); !made)
        return made.failure();
    Result<Connection> connection = openConnection(nativePath(file), SQLITE_OPEN_READWRITE);
    if (!connection)
        return at(file, connection.failure().reason);
    if (const Result<> erasing = eraseWhatIsReplaced(*connection); !erasing)
        return at(file, erasing.failure().reason);
    if (const Result<> ready = layOutFirst ? layOut(*connection) : useWriteAheadLog(*connection);
        !ready) {
        return at(file, ready.failure().reason);
    }
    auto database = std::make_unique<HiveDatabase>(std::move(*connection));
    if (const Result<> prepared = database->statementsCheck(); !prepared)
        return at(file, prepared.failure().reason);
    return database;
}

// The command line's hive: read only, and a hive that is not there is one
// that holds nothing.
Result<std::unique_ptr<HiveDatabase>> openReadOnlyHive(const QString& file) {
    const Judgement judgement = judge(file);
    if (judgement.found == Found::nothing || judgement.found == Found::emptyHive)
        return std::unique_ptr<HiveDatabase>();
    if (judgement.found != Found::hive)
        return Failure{at(file, judgement.reason).reason, judgement.found == Found::damaged};
    Result<Connection> connection = openForReading(file);
    if (!connection)
        return at(file, connection.failure().reason);
    auto database = std::make_unique<HiveDatabase>(std::move(*connection));
    if (const Result<> prepared = database->statementsCheck(); !prepared)
        return at(file, prepared.failure().reason);
    return database;
}

// Laid out complete in a file of its own and then linked into place, so that
// nothing ever finds a hive half made, also after a crash.
// A hive placed meanwhile by another copy of the program is as good as ours.
Result<> placeNewHive(const QString& folder, const QString& file) {
    QByteArray temporary =
        nativePath(folder + u'/' + QLatin1String(temporaryPrefix) + QStringLiteral("XXXXXX"));
    // Held until the file is placed or gone, so that no later start takes it for a dead one's.
    FileDescriptor claim(::mkstemp(temporary.data()));
    if (!claim.isOpen() || ::flock(claim.get(), LOCK_EX) != 0)
        return Failure{QStringLiteral("в папке %1 не удалось создать файл").arg(folder)};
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
        return at(file, QStringLiteral("новый файл не удалось поставить на место"));
    return {};
}

// Anything but a regular file where the hive's companions or its lock belong.
Result<> clearCompanions(const QString& file) {
    for (const char* suffix : companionSuffixes) {
        if (const Result<> cleared = clearNonRegular(file + QLatin1String(suffix)); !cleared)
            return cleared;
    }
    return {};
}

} // namespace

// A damaged file is moved aside and a new hive started in its place.
Result<std::unique_ptr<HiveDatabase>> openHive() {
    const Result<QString> folder = privateFolder(hiveFolder());
    if (!folder)
        return folder.failure();
    const QString file = *folder + u'/' + QString::fromLatin1(hiveFileName);
    const QString lockFile = file + QLatin1String(lockSuffix);
    if (const Result<> cleared = clearNonRegular(lockFile); !cleared)
        return cleared.failure();
    const HiveLock lock(lockFile);
    if (const Result<> taken = lock.taken(); !taken)
        return at(file, taken.failure().reason);
    if (const Result<> cleared = clearCompanions(file); !cleared)
        return cleared.failure();
    if (settingsFoldersKeptUnchanged())
        return openReadOnlyHive(file);
    removeDeadTemporaries(*folder, QLatin1String(temporaryPrefix));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Judgement judgement = judge(file);
        switch (judgement.found) {
        case Found::hive:
        case Found::emptyHive:
            return openJudgedHive(file, judgement.found == Found::emptyHive);
        case Found::nothing:
            if (const Result<> placed = placeNewHive(*folder, file); !placed)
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
    return at(file, QStringLiteral("он всё время меняется"));
}

} // namespace platform::hive
