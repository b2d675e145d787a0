// Work that hands a secret to code the program does not own, such as a
// library whose locals keep pieces of it: done on a thread whose stack is the
// program's own, wiped and given back once the work is done.
#pragma once

#include <exception>
#include <optional>
#include <utility>

namespace platform {

// Runs body(context) there and waits for it; runs it on this thread when no
// such thread can be made (the process out of threads or memory), so that the
// work is done all the same.
void runOnWipedStack(void (*body)(void*), void* context);

template <typename Work> auto onWipedStack(Work work) -> decltype(work()) {
    std::optional<decltype(work())> result;
    std::exception_ptr thrown;
    auto run = [&] {
        try {
            result.emplace(work());
        } catch (...) {
            thrown = std::current_exception();
        }
    };
    runOnWipedStack([](void* context) { (*static_cast<decltype(run)*>(context))(); }, &run);
    if (thrown)
        std::rethrow_exception(thrown);
    return std::move(*result);
}

} // namespace platform
