// Finding the hive's file, judging it and starting a new one in place of a
// damaged one, which is moved aside, never deleted.
#pragma once

#include "platform/hive/database.h"

#include <QString>
#include <memory>

namespace platform::hive {

// Fails when the hive cannot be had now.
Result<std::unique_ptr<HiveDatabase>> openHive();

} // namespace platform::hive
