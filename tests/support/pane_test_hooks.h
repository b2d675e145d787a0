// The pane's test hooks, for the length of a scope: beeps are counted instead of
// sounded, and at the end sounded again. test_hooks.h adds the windows' hooks.
#pragma once

#include "core_test_hooks.h"
#include "pane/beep.h"

namespace test_support {

class PaneTestHooks : public CoreTestHooks {
public:
    PaneTestHooks() { pane::interceptBeepsForTests(); }
    ~PaneTestHooks() { pane::resetBeepsForTests(); }
};

} // namespace test_support
