/*
 * Multiplies the system's page count by its page size, unless a figure set for tests takes the
 * place of the product.
 */
#include "platform/physical_memory.h"

#include <unistd.h>

namespace platform {

namespace {

std::optional<std::uint64_t>& overriddenFigure() {
    static std::optional<std::uint64_t> bytes;
    return bytes;
}

// 0 when the system does not tell.
std::uint64_t systemPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a figure it cannot tell.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widened first, so the product does not overflow a 32-bit long.
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

} // namespace

std::uint64_t totalPhysicalMemory() {
    return overriddenFigure().value_or(systemPhysicalMemory());
}

void overridePhysicalMemoryForTests(std::optional<std::uint64_t> bytes) {
    overriddenFigure() = bytes;
}

} // namespace platform
