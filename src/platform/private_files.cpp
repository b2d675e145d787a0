#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace platform {

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

QString userFolder(const char* variable, const char* defaultBelowHome, const QString& name) {
    QString base = qEnvironmentVariable(variable);
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + u'/' + QString::fromLatin1(defaultBelowHome);
    return QDir::cleanPath(base + u'/' + name);
}

bool makePrivateFolder(const QString& folder) {
    const QByteArray path = nativePath(folder);
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
    ::mkdir(path.constData(), 0700);
    struct stat status {};
    if (::stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    return (status.st_mode & 07777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}

bool pathExists(const QString& path) {
    struct stat status {};
    return ::lstat(nativePath(path).constData(), &status) == 0;
}

QString unusedDamagedName(const QString& file) {
    const QString base = file + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int number = 2; pathExists(candidate); ++number)
        candidate = base + u'-' + QString::number(number);
    return candidate;
}

} // namespace platform
