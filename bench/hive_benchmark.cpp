// One read and one write of a window-placement number, as start-up and shut-down
// do them, against a hive in a temporary folder.
#include "headless_benchmark_main.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"

#include <benchmark/benchmark.h>

namespace {

const QString positionPath = QStringLiteral("Software\\tainoslov\\Position");
const QString widthName = QStringLiteral("MeWidth");

void SaveDwordValue(benchmark::State& state) {
    std::int32_t width = 7220;
    for (auto _ : state)
        settings::SaveDwordValue(settings::HKEY_CURRENT_USER, positionPath, widthName, ++width);
}
BENCHMARK(SaveDwordValue)->Unit(benchmark::kMicrosecond);

void GetDwordValue(benchmark::State& state) {
    settings::SaveDwordValue(settings::HKEY_CURRENT_USER, positionPath, widthName, 7220);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            settings::GetDwordValue(settings::HKEY_CURRENT_USER, positionPath, widthName));
    }
}
BENCHMARK(GetDwordValue)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runHeadlessBenchmarks(argc, argv, platform::RegistryHive::resetForTests);
}
