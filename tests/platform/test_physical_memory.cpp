// The machine's physical memory as the About window reads it.
#include "core_test_main.h"
#include "platform/physical_memory.h"

#include <QFile>
#include <QRegularExpression>
#include <cstdint>
#include <limits>

namespace {

// The kernel's own total, in bytes.
std::uint64_t kernelMemTotal() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/meminfo");
    // The file has many lines, so MultilineOption lets ^ and $ match at the ends of each one.
    // Without it the pattern would have to cover the whole text.
    const QRegularExpressionMatch total =
        QRegularExpression(QStringLiteral("^MemTotal:\\s+(\\d+) kB$"),
                           QRegularExpression::MultilineOption)
            .match(QString::fromLatin1(meminfo.readAll()));
    if (!total.hasMatch())
        qFatal("no MemTotal in /proc/meminfo");
    // The kernel's kB is 1024 bytes, so a line of 16384 kB gives 16777216.
    return total.captured(1).toULongLong() * 1024;
}

} // namespace

class PhysicalMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void isTheKernelsTotalInFull() { QCOMPARE(platform::totalPhysicalMemory(), kernelMemTotal()); }

    void overrideHoldsUntilLifted() {
        // The largest value of the type, so a total narrowed on its way through would not compare
        // equal.
        const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
        platform::overridePhysicalMemoryForTests(huge);
        QCOMPARE(platform::totalPhysicalMemory(), huge);
        // The second reading shows that the first did not use the override up.
        QCOMPARE(platform::totalPhysicalMemory(), huge);
        platform::overridePhysicalMemoryForTests(std::nullopt);
        QCOMPARE(platform::totalPhysicalMemory(), kernelMemTotal());
    }
};

TAINOSLOV_CORE_TEST_MAIN(PhysicalMemoryTest)
#include "test_physical_memory.moc"
