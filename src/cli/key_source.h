// The key of a run: from a key file, from standard input, or the one the
// window keeps in force.
#pragma once

#include "cli/command_line.h"
#include "cli/console.h"

#include <QString>
#include <optional>

namespace cli {

// nullopt with *failure set, ready for the user, when there is no usable key.
std::optional<QString> obtainKey(const Request& request, Console& console, QString* failure);

} // namespace cli
