// One read and one write of a window-placement number, as start-up and shut-down
// do them, against a hive in a temporary folder.
#include "platform/registry_hive.h"
#include "settings/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString PositionPath = QStringLiteral("Software\\tainoslov\\Position");
const QString WidthName = QStringLiteral("MeWidth");

void SaveDwordValue(benchmark::State& state) {
    std::int32_t width = 7220;
    for (auto _ : state)
        settings::SaveDwordValue(settings::HKEY_CURRENT_USER, PositionPath, WidthName, ++width);
}
BENCHMARK(SaveDwordValue)->Unit(benchmark::kMicrosecond);

void GetDwordValue(benchmark::State& state) {
    settings::SaveDwordValue(settings::HKEY_CURRENT_USER, PositionPath, WidthName, 7220);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            settings::GetDwordValue(settings::HKEY_CURRENT_USER, PositionPath, WidthName));
}
BENCHMARK(GetDwordValue)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    const QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the hive before its temporary folder goes.
    platform::RegistryHive::reopenForTests();
    return 0;
}
