/*
 * Hands a function to a short-lived thread running on a mapping made here, so that the memory its
 * locals lived in can be overwritten afterwards. The order is map, run, join, wipe, unmap. When
 * the mapping or the thread cannot be had, the function runs on the caller's own stack, which is
 * not wiped.
 */
#include "platform/wiped_stack.h"

#include <cstddef>
#include <pthread.h>
#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// As deep as a thread's default stack: the library's parsers recurse.
constexpr std::size_t stackSize = std::size_t(8) << 20;

struct Start {
    void (*body)(void*);
    void* context;
};

void* startRoutine(void* start) {
    const auto& what = *static_cast<const Start*>(start);
    what.body(what.context);
    return nullptr;
}

// False only when the body has not begun, so the caller can run it itself without doing the work
// twice.
bool ranOnThreadWith(void* stack, const Start& start) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread{};
    const bool started =
        pthread_attr_setstack(&attributes, stack, stackSize) == 0 &&
        pthread_create(&thread, &attributes, &startRoutine, const_cast<Start*>(&start)) == 0;
    pthread_attr_destroy(&attributes);
    // The thread uses the caller's start and stack, so it must have ended before this returns.
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

} // namespace

void runOnWipedStack(void (*body)(void*), void* context) {
    const Start start{body, context};
    const auto guard = std::size_t(::sysconf(_SC_PAGESIZE));
    void* mapping = ::mmap(nullptr, guard + stackSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) {
        body(context);
        return;
    }
    // Below the stack, so that running past its end faults instead of writing on.
    ::mprotect(mapping, guard, PROT_NONE);
    char* stack = static_cast<char*>(mapping) + guard;
    if (!ranOnThreadWith(stack, start))
        body(context);
    // Not memset: a compiler may drop plain writes to memory that is not read again.
    sodium_memzero(stack, stackSize);
    ::munmap(mapping, guard + stackSize);
}

} // namespace platform
