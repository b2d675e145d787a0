#include "platform/regular_file.h"

#include "platform/private_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// Opening a FIFO without O_NONBLOCK waits for a writer; on a regular file the
// flag changes nothing, so it stays set for the reads.
Result<int> openRegularFileToRead(const QString& path) {
    const int descriptor =
        ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return Failure{systemReason(errno)};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        const int error = errno;
        ::close(descriptor);
        return Failure{systemReason(error)};
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return Failure{QStringLiteral("Это не обычный файл.")};
    }
    return descriptor;
}

} // namespace platform
