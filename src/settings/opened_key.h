// A key handle of the hive that is closed on every way out of an operation,
// also when it was never opened.
#pragma once

#include "platform/registry_hive.h"

namespace settings {

class OpenedKey {
public:
    OpenedKey() = default;
    ~OpenedKey() { platform::RegistryHive::closeKey(handle_); }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;

    platform::HiveKey* receiver() { return &handle_; }
    platform::HiveKey handle() const { return handle_; }

private:
    platform::HiveKey handle_ = 0;
};

} // namespace settings
