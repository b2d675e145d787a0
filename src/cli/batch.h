// Runs the cipher over every input of a request, as the window's files hold text.
#pragma once

#include "cli/command_line.h"
#include "cli/console.h"

namespace cli {

inline constexpr int exitDone = 0;
inline constexpr int exitSomeFailed = 1;
inline constexpr int exitWrongUsage = 2;
// A key that cannot be read or is refused, so a script tells it from a failed input.
inline constexpr int exitKeyUnavailable = 3;

// The whole program after its arguments: the exit status.
int run(const QStringList& arguments, Console& console);

} // namespace cli
