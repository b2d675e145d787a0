// A process umask for the length of a scope, to show that files get their modes
// whatever the umask says.
#pragma once

#include <sys/stat.h>

namespace test_support {

class UmaskOverride {
public:
    explicit UmaskOverride(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskOverride() { ::umask(previous_); }
    UmaskOverride(const UmaskOverride&) = delete;
    UmaskOverride& operator=(const UmaskOverride&) = delete;

private:
    mode_t previous_;
};

} // namespace test_support
