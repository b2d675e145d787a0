// Keeps the keys in this process's memory out of core dumps and away from other
// programs of the same user that would attach to it.
#pragma once

namespace platform {

// Called first thing at start-up; false when the system refused.
bool makeProcessUndumpable();

} // namespace platform
