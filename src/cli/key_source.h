// The key of a run: from a key file, from standard input, or the one the
// window keeps in force.
#pragma once

#include "cli/command_line.h"
#include "cli/console.h"
#include "platform/result.h"
#include "platform/secret_bytes.h"

namespace cli {

// The key's codes in the code page, in wiped memory. Fails, with a reason
// ready for the user, when there is no usable key.
platform::Result<platform::SecretBytes> obtainKey(const Request& request, Console& console);

} // namespace cli
