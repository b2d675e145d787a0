// Writing a file whole or not at all: the bytes go to a file beside it, which
// replaces it only once every byte is on the disk.
#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// Where the folder takes no file beside the old one but the old file may be
// written, inPlace writes over it directly; only there may a failure partway
// leave it cut short.
enum class ClosedFolder { fail, inPlace };

// On failure, with the system's reason, the file at path is as it was, unless
// it was being written in place.
Result<> writeWhole(const QString& path, const QByteArray& bytes,
                    ClosedFolder closedFolder = ClosedFolder::fail);

// Until called with nullopt, a write that would put more than bytes into one
// file fails there as on a full disk.
void overrideRoomPerFileForTests(std::optional<qint64> bytes);
// The last step of the next write fails as a failed rename over the old file
// would: the copy beside it is dropped and the old file stays whole.
void queueCommitFailureForTests();
// Every write has the room of the disk again and no failure waits.
void resetWholeFileWritesForTests();

} // namespace platform
