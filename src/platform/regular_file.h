// Opening a file to read without waiting on it: a FIFO, a device or a folder at
// the path is refused before anything is read, so a read never blocks on one.
#pragma once

#include "platform/result.h"

#include <QString>

namespace platform {

// The open descriptor, which the caller closes; on failure the reason in words
// for the user.
Result<int> openRegularFileToRead(const QString& path);

} // namespace platform
