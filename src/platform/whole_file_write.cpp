/*
 * Replaces a file through QSaveFile, so the old contents stay until commit succeeds, and any
 * earlier return discards the new ones. The exception is a folder that takes no new files: with
 * ClosedFolder::inPlace the file itself is then overwritten. Two process-wide switches let tests
 * imitate a full disk and a failed commit.
 */
#include "platform/whole_file_write.h"

#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

std::optional<qint64>& roomPerFile() {
    static std::optional<qint64> bytes;
    return bytes;
}

bool& failNextCommit() {
    static bool fail = false;
    return fail;
}

QString fullDiskReason() {
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
}

} // namespace

// Unbuffered, with every byte accounted for: a short write while flushing a
// buffer goes unnoticed, and the shortened file would replace the old one.
Result<> writeWhole(const QString& path, const QByteArray& bytes, ClosedFolder closedFolder) {
    QSaveFile file(path);
    file.setDirectWriteFallback(closedFolder == ClosedFolder::inPlace);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure{file.errorString()};
    const qint64 room = roomPerFile().value_or(bytes.size());
    for (qint64 written = 0; written < bytes.size();) {
        // With room for 10 of 25 bytes, the first steps write 10 at most, then this reports a full
        // disk.
        if (written >= room)
            return Failure{fullDiskReason()};
        const qint64 step =
            file.write(bytes.constData() + written, std::min(bytes.size(), room) - written);
        // Zero counts as failure too, or the loop would never end.
        if (step <= 0)
            return Failure{file.errorString()};
        written += step;
    }
    // Cancelling makes the commit below fail; the exchange limits that to one write.
    if (std::exchange(failNextCommit(), false))
        file.cancelWriting();
    if (!file.commit())
        return Failure{file.errorString()};
    return {};
}

void overrideRoomPerFileForTests(std::optional<qint64> bytes) {
    roomPerFile() = bytes;
}

void queueCommitFailureForTests() {
    failNextCommit() = true;
}

void resetWholeFileWritesForTests() {
    roomPerFile().reset();
    failNextCommit() = false;
}

} // namespace platform
