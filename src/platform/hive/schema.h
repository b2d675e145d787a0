// The layout of the hive's tables: laying it out in a new file, and proving an
// existing file readable and laid out by this program.
#pragma once

#include "platform/hive/sqlite_handles.h"

namespace platform::hive {

// Proves an existing file readable and ours, and lays out a new one.
Check prepareSchema(const Connection& connection);

} // namespace platform::hive
