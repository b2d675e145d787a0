// The key of a run: from a key file, from standard input, or the one the
// window keeps in force.
#pragma once

#include "cli/command_line.h"
#include "cli/console.h"
#include "platform/result.h"
#include "platform/secret_bytes.h"

namespace cli {

// A key file's bytes as they are, in wiped memory: at most one byte more than
// the longest key's, so that a file that never ends is told from a key. "-" is
// one line of standard input, typed without echo at a terminal.
platform::Result<platform::SecretBytes> keyFileBytes(const QString& path, Console& console);

// The codes of the key keyFileBytes read from path: without one final line
// break, refused when empty, too long or not a key the code page can hold.
platform::Result<platform::SecretBytes> keyCodesOfFile(const QString& path,
                                                       platform::SecretBytes bytes);

platform::Failure emptyKey(const QString& path);

// The key's codes in the code page, in wiped memory. Fails, with a reason
// ready for the user, when there is no usable key.
platform::Result<platform::SecretBytes> obtainKey(const Request& request, Console& console);

} // namespace cli
