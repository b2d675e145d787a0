#include "platform/hive/hive_file.h"

#include "platform/hive/schema.h"
#include "platform/private_files.h"

#include <QtGlobal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace platform::hive {

namespace {

constexpr int BusyTimeoutMs = 5000;
const char* const HiveFolderName = "tainoslov";
const char* const HiveFileName = "settings.db";
const char* const CompanionSuffixes[] = {"-wal", "-shm", "-journal"};

QString hiveFolder() {
    return userFolder("XDG_CONFIG_HOME", ".config", QString::fromLatin1(HiveFolderName));
}

struct FoundFile {
    FileIdentity identity;
    bool regular = false;
};

// Creating the file ourselves keeps it 0600 from its first moment.
std::optional<FoundFile> prepareHiveFile(const QString& file) {
    const QByteArray path = nativePath(file);
    FileDescriptor(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return std::nullopt;
    const bool regular = S_ISREG(status.st_mode);
    if (regular)
        ::chmod(path.constData(), 0600);
    return FoundFile{{status.st_dev, status.st_ino}, regular};
}

// Frees the hive's place, with the companion files of the damaged one; false
// when the damaged file cannot be moved.
bool moveAside(const QString& file, const FileIdentity& seen, const QString& reason) {
    const std::optional<QString> target = moveAsideUnlessChanged(file, seen);
    if (!target || target->isEmpty())
        return target.has_value();
    for (const char* suffix : CompanionSuffixes) {
        const QString companion = file + QLatin1String(suffix);
        if (pathExists(companion))
            std::rename(nativePath(companion).constData(),
                        nativePath(*target + QLatin1String(suffix)).constData());
    }
    qWarning("Settings hive %s is not a readable database (%s); moved it to %s and started a "
             "new one.",
             qPrintable(file), qPrintable(reason), qPrintable(*target));
    return true;
}

struct Opening {
    std::unique_ptr<HiveDatabase> database;
    Check check;
};

Opening openDatabase(const QString& file) {
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(nativePath(file).constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    Connection connection(handle);
    if (opened != SQLITE_OK)
        return {nullptr, checkOf(opened)};
    sqlite3_busy_timeout(handle, BusyTimeoutMs);
    if (Check check = prepareSchema(connection); check.health != Health::sound)
        return {nullptr, check};
    auto database = std::make_unique<HiveDatabase>(std::move(connection));
    if (Check check = database->statementsCheck(); check.health != Health::sound)
        return {nullptr, check};
    return {std::move(database), {}};
}

} // namespace

// A damaged file is moved aside once and a new hive started in its place.
std::unique_ptr<HiveDatabase> openHive(QString* failure) {
    const QString folder = hiveFolder();
    if (!makePrivateFolder(folder)) {
        *failure = QStringLiteral("cannot make the private folder ") + folder;
        return nullptr;
    }
    const QString file = folder + u'/' + QString::fromLatin1(HiveFileName);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<FoundFile> found = prepareHiveFile(file);
        if (!found) {
            *failure = QStringLiteral("cannot create ") + file;
            return nullptr;
        }
        Opening opening = found->regular
                              ? openDatabase(file)
                              : Opening{nullptr, {Health::damaged, QStringLiteral("not a file")}};
        if (opening.database)
            return std::move(opening.database);
        *failure = file + QStringLiteral(": ") + opening.check.reason;
        if (opening.check.health != Health::damaged ||
            !moveAside(file, found->identity, opening.check.reason))
            return nullptr;
    }
    return nullptr;
}

} // namespace platform::hive
