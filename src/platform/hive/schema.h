// The layout of the hive's tables: judging a file without changing it, and
// laying out a new one.
#pragma once

#include "platform/hive/sqlite_handles.h"

namespace platform::hive {

enum class Layout { empty, ours };

// Reads alone, so that a file that turns out not to be ours stays byte for byte
// as it was. Fails unless the file is empty, or readable and of our tables.
Result<Layout> inspect(Connection connection);

// Write-ahead logging lets copies of the program read while one writes.
Result<> useWriteAheadLog(const Connection& connection);

// Makes the tables of an empty file.
Result<> layOut(const Connection& connection);

} // namespace platform::hive
