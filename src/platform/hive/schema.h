// The layout of the hive's tables: judging a file without changing it, and
// laying out a new one.
#pragma once

#include "platform/hive/sqlite_handles.h"

namespace platform::hive {

enum class Layout { empty, ours };

// Reads alone, so that a file that turns out not to be ours stays byte for byte
// as it was. Sound means empty or ours, readable and of our tables.
Check inspect(Connection connection, Layout* layout);

// Write-ahead logging lets copies of the program read while one writes.
Check useWriteAheadLog(const Connection& connection);

// Makes the tables of an empty file.
Check layOut(const Connection& connection);

} // namespace platform::hive
