/*
 * Asks the kernel to mark this process undumpable and reports whether it agreed.
 */
#include "platform/process_hardening.h"

#include <sys/prctl.h>

namespace platform {

bool makeProcessUndumpable() {
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace platform
