// Every test hook of the program, for the length of a scope: message boxes,
// links and beeps are recorded instead of shown, opened or sounded, file dialogs
// answer from their queue, and unloading the last window counts a program end
// instead of quitting.
// At the end every hook is reset, whatever the test queued, set or left open.
// A test class holds one per test function: emplace it in init(), reset it in
// cleanup().
#pragma once

#include "forms/file_dialogs.h"
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "forms/shell.h"
#include "pane_test_hooks.h"

namespace test_support {

class TestHooks : public PaneTestHooks {
public:
    TestHooks() {
        forms::MessageBoxes::interceptForTests();
        forms::interceptLinksForTests();
        forms::Forms::setOnLastUnloaded([this] { ++programEnds_; });
    }
    ~TestHooks() {
        forms::Forms::setOnLastUnloaded({});
        forms::resetLinksForTests();
        forms::FileDialogs::resetForTests();
        forms::MessageBoxes::resetForTests();
    }

    // How often the last loaded window was unloaded.
    int programEnds() const { return programEnds_; }

private:
    int programEnds_ = 0;
};

} // namespace test_support
