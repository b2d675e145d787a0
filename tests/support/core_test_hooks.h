// The test hooks of the services below the windows, for the length of a scope:
// the settings hive starts afresh where the environment points, and at the end
// every hook is reset, whatever the test set or left open. pane_test_hooks.h
// adds the pane's hooks, test_hooks.h the windows' hooks for the window tests.
#pragma once

#include "platform/physical_memory.h"
#include "platform/private_files.h"
#include "platform/registry_hive.h"
#include "platform/whole_file_write.h"

#include <optional>

namespace test_support {

class CoreTestHooks {
public:
    CoreTestHooks() { platform::RegistryHive::resetForTests(); }
    ~CoreTestHooks() {
        platform::RegistryHive::resetForTests();
        platform::resetSettingsFoldersKeptForTests();
        platform::overridePhysicalMemoryForTests(std::nullopt);
        platform::resetWholeFileWritesForTests();
    }
    CoreTestHooks(const CoreTestHooks&) = delete;
    CoreTestHooks& operator=(const CoreTestHooks&) = delete;
};

} // namespace test_support
