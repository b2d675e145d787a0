#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
    for (int number = 2; pathExists(candidate); ++number)
        candidate = base + u'-' + QString::number(number);
    return candidate;
}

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

} // namespace

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

QString userFolder(const char* variable, const char* defaultBelowHome, const QString& name) {
    QString base = qEnvironmentVariable(variable);
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + u'/' + QString::fromLatin1(defaultBelowHome);
    return QDir::cleanPath(base + u'/' + name);
}

Result<> makePrivateFolder(const QString& folder) {
    const QByteArray path = nativePath(folder);
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
    ::mkdir(path.constData(), 0700);
    struct stat status {};
    if ((::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode)) &&
        ((status.st_mode & 07777) == 0700 || ::chmod(path.constData(), 0700) == 0)) {
        return {};
    }
    return Failure{QStringLiteral("cannot make the private folder ") + folder};
}

bool pathExists(const QString& path) {
    struct stat status {};
    return ::lstat(nativePath(path).constData(), &status) == 0;
}

std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat status {};
    if (::lstat(nativePath(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

Result<QString> moveAsideUnlessChanged(const QString& file, const FileIdentity& seen) {
    if (identityOf(file) != seen)
        return QString();
    const QString target = unusedDamagedName(file);
    if (std::rename(nativePath(file).constData(), nativePath(target).constData()) != 0)
        return Failure{QString::fromLocal8Bit(std::strerror(errno))};
    return target;
}

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool FileDescriptor::close() {
    return ::close(std::exchange(descriptor_, -1)) == 0;
}

bool readAll(int descriptor, void* data, std::size_t size) {
    return transferAll(descriptor, static_cast<unsigned char*>(data), size, ::read);
}

bool writeAll(int descriptor, const void* data, std::size_t size) {
    return transferAll(descriptor, static_cast<const unsigned char*>(data), size, ::write);
}

} // namespace platform
