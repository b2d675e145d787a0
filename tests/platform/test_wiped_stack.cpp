// Work on a wiped stack: its result and its exceptions come back, it runs on a
// thread of its own, and the stack it ran on is gone once it is done.
#include "core_test_main.h"
#include "platform/wiped_stack.h"

#include <QTest>
#include <cstdint>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// mincore fails for an address that no mapping of the process covers.
bool isMapped(const void* address) {
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    return ::mincore(reinterpret_cast<void*>(std::uintptr_t(address) & ~(page - 1)), 1,
                     &resident) == 0;
}

} // namespace

class WipedStackTest : public QObject {
    Q_OBJECT

private slots:
    void theWorkRunsOnAStackThatGoesWithIt() {
        const void* frame = nullptr;
        bool mappedDuringTheWork = false;
        std::thread::id worker;
        const int result = platform::onWipedStack([&] {
            // The machine's own frame, also where a sanitizer keeps locals elsewhere.
            frame = __builtin_frame_address(0);
            mappedDuringTheWork = isMapped(frame);
            worker = std::this_thread::get_id();
            return 42;
        });
        QCOMPARE(result, 42);
        QVERIFY(worker != std::this_thread::get_id());
        QVERIFY(mappedDuringTheWork);
        QVERIFY(!isMapped(frame));
    }

    void anExceptionOfTheWorkComesBack() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, platform::onWipedStack([]() -> int {
                                     throw std::runtime_error("out of memory");
                                 }));
    }
};

TAINOSLOV_CORE_TEST_MAIN(WipedStackTest)
#include "test_wiped_stack.moc"
