/*
 * Finds the user's folders and keeps them closed to others, moves damaged files aside, clears
 * leftover temporaries and reads or writes whole blocks. privateFolder makes a folder or narrows
 * its mode to 0700, and hands a link to linkedFolder, which also checks the owner of the target.
 * One process-wide flag stops both the making and the change of mode. Files are told apart by
 * device and inode, and a lock tells a temporary in use from a dead one.
 */
#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// A name beside file, with the time, that nothing holds yet.
QString unusedDamagedName(const QString& file) {
    const QString base = file + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    // A second file moved aside within the same second gets the ending -2, a third -3.
    for (int number = 2; pathExists(candidate); ++number)
        candidate = base + u'-' + QString::number(number);
    return candidate;
}

// Repeats the transfer because read and write may move fewer bytes than asked: 10 bytes may go as
// 4 and then 6. A call interrupted by a signal is repeated. End of file before size bytes counts
// as failure, and size 0 succeeds without a call.
template <typename Byte, typename Transfer>
bool transferAll(int descriptor, Byte* data, std::size_t size, Transfer transfer) {
    while (size > 0) {
        const ssize_t count = transfer(descriptor, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// Also consulted by the hive session, which refuses to create keys or set values while it is set.
bool foldersKeptUnchanged = false;

// A HOME that is unset or relative is passed over for the password database, and the root folder
// is the last resort.
QString homeFolder() {
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home))
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return QFile::decodeName(entry->pw_dir);
    return QDir::rootPath();
}

// For /a/b/c this tries /a, /a/b and then /a/b/c; the search starts at 1 to skip the leading
// slash. Results are ignored, as mkdir also fails on folders that exist, and privateFolder looks
// at the outcome afterwards.
void makeFolders(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
    ::mkdir(path.constData(), 0700);
}

QString realPath(const QByteArray& path) {
    const auto release = [](char* text) { std::free(text); };
    // realpath allocates the text when given no buffer, so it must be released with free.
    const std::unique_ptr<char, decltype(release)> resolved(::realpath(path.constData(), nullptr),
                                                            release);
    return resolved ? QFile::decodeName(resolved.get()) : QString();
}

// Dotfiles kept elsewhere and linked in are common; a link to a folder that
// someone else owns would let that someone read or replace the settings.
Result<QString> linkedFolder(const QString& folder) {
    const QByteArray path = nativePath(folder);
    struct stat target {};
    // stat follows the link, so one that leads nowhere fails here as well.
    if (::stat(path.constData(), &target) != 0 || !S_ISDIR(target.st_mode))
        return Failure{QStringLiteral("папка %1 — ссылка, которая не ведёт к папке").arg(folder)};
    if (target.st_uid != ::getuid()) {
        return Failure{
            QStringLiteral("папка %1 — ссылка на папку другого пользователя").arg(folder)};
    }
    // The mask takes in the set-id and sticky bits, so 02700 is narrowed to 0700 just as 0755 is.
    if (!foldersKeptUnchanged && (target.st_mode & 07777) != 0700 &&
        ::chmod(path.constData(), 0700) != 0) {
        return Failure{QStringLiteral("папку %1 не удалось закрыть от других").arg(folder)};
    }
    // When the mode must stay, reading by others is put up with but writing by group or others is
    // not: 0755 passes, 0775 is refused.
    if (foldersKeptUnchanged && (target.st_mode & 0022) != 0) {
        return Failure{QStringLiteral("папка %1 — ссылка на папку, в которую могут писать другие")
                           .arg(folder)};
    }
    // The caller gets the folder behind the link, so paths built from it no longer pass through
    // the link.
    return realPath(path);
}

} // namespace

void keepSettingsFoldersUnchanged() {
    foldersKeptUnchanged = true;
}

bool settingsFoldersKeptUnchanged() {
    return foldersKeptUnchanged;
}

void resetSettingsFoldersKeptForTests() {
    foldersKeptUnchanged = false;
}

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

QString userFolder(const char* variable, const char* defaultBelowHome, const QString& name) {
    QString base = qEnvironmentVariable(variable);
    // An unset or relative variable is ignored in favour of the default below the home folder.
    if (!QDir::isAbsolutePath(base))
        base = homeFolder() + u'/' + QString::fromLatin1(defaultBelowHome);
    return QDir::cleanPath(base + u'/' + name);
}

Result<QString> privateFolder(const QString& folder) {
    const QByteArray path = nativePath(folder);
    struct stat status {};
    // lstat does not follow links, so a link that leads nowhere counts as present and goes to
    // linkedFolder instead of being built over.
    if (::lstat(path.constData(), &status) != 0 && errno == ENOENT) {
        // The name of an absent folder is still a success here; a caller cannot take it as proof
        // that the folder exists.
        if (foldersKeptUnchanged)
            return folder;
        makeFolders(path);
    }
    // Looked at afresh, since the folder may have been made just now, and errors from making it
    // were not kept.
    const bool seen = ::lstat(path.constData(), &status) == 0;
    if (seen && S_ISLNK(status.st_mode))
        return linkedFolder(folder);
    if (seen && S_ISDIR(status.st_mode) &&
        ((status.st_mode & 07777) == 0700 || foldersKeptUnchanged ||
         ::chmod(path.constData(), 0700) == 0)) {
        return folder;
    }
    return Failure{QStringLiteral("не удалось сделать личную папку %1").arg(folder)};
}

bool pathExists(const QString& path) {
    struct stat status {};
    // A link counts as existing even when its target does not, so its name is not taken for
    // unused.
    return ::lstat(nativePath(path).constData(), &status) == 0;
}

// Describes a link itself, not its target. A rename keeps device and inode, which lets a caller
// notice that a name now leads to another file.
std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat status {};
    if (::lstat(nativePath(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

Result<QString> moveAsideUnlessChanged(const QString& file, const FileIdentity& seen) {
    // Differs when the file has vanished or been replaced since it was judged; the empty name
    // tells the caller that nothing was moved.
    if (identityOf(file) != seen)
        return QString();
    const QString target = unusedDamagedName(file);
    // The new name is in the same folder, so the file is renamed in place and its contents are not
    // copied.
    if (std::rename(nativePath(file).constData(), nativePath(target).constData()) != 0)
        return Failure{QString::fromLocal8Bit(std::strerror(errno))};
    return target;
}

// Removes regular files whose names start with prefix and whose lock can be had at once. One that
// another program holds locked is left alone, so a temporary must stay locked for as long as it is
// in use.
void removeDeadTemporaries(const QString& folder, const QString& prefix) {
    const QByteArray path = nativePath(folder);
    const auto closeListing = [](DIR* listing) { ::closedir(listing); };
    const std::unique_ptr<DIR, decltype(closeListing)> listing(::opendir(path.constData()),
                                                               closeListing);
    if (!listing)
        return;
    const QByteArray start = nativePath(prefix);
    while (const dirent* entry = ::readdir(listing.get())) {
        if (std::strncmp(entry->d_name, start.constData(), std::size_t(start.size())) != 0)
            continue;
        const QByteArray file = path + '/' + entry->d_name;
        // O_NOFOLLOW refuses a link under such a name, and O_NONBLOCK keeps the opening of a pipe
        // from waiting for a writer.
        FileDescriptor descriptor(
            ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (descriptor.isOpen() && ::fstat(descriptor.get(), &status) == 0 &&
            S_ISREG(status.st_mode) && ::flock(descriptor.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlink(file.constData());
        }
    }
}

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool FileDescriptor::close() {
    // The descriptor is given up before the result is known, so the destructor does not close the
    // same number again after a failure.
    return ::close(std::exchange(descriptor_, -1)) == 0;
}

bool readAll(int descriptor, void* data, std::size_t size) {
    return transferAll(descriptor, static_cast<unsigned char*>(data), size, ::read);
}

bool writeAll(int descriptor, const void* data, std::size_t size) {
    return transferAll(descriptor, static_cast<const unsigned char*>(data), size, ::write);
}

} // namespace platform
