// Lets a long handler keep the windows live: runs whatever input is waiting,
// including handlers that themselves process events again.
#pragma once

namespace platform {

void processPendingEvents();

} // namespace platform
