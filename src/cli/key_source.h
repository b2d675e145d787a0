// The key of a run: from a key file, from standard input, or the one the
// window keeps in force.
#pragma once

#include "cli/command_line.h"
#include "cli/console.h"

#include <QString>

namespace cli {

// A key file's bytes as they are; "-" is one line of standard input.
platform::Result<QByteArray> keyFileBytes(const QString& path, Console& console);

// Fails, with a reason ready for the user, when there is no usable key.
platform::Result<QString> obtainKey(const Request& request, Console& console);

} // namespace cli
