// The machine's total physical memory in bytes. Tests fix the figure that the
// reads give.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

std::uint64_t totalPhysicalMemory();

// Every read gives bytes until this is called again; no figure restores the
// system's own.
void overridePhysicalMemoryForTests(std::optional<std::uint64_t> bytes);

} // namespace platform
