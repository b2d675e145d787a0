// ApplyCipher over a full pane, once with an event hook that does nothing and
// once with Qt's real event processing before every character.
#include "cipher/apply_cipher.h"
#include "full_pane_texts.h"
#include "headless_benchmark_main.h"
#include "platform/code_page.h"
#include "platform/pending_events.h"

#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

void runFullPane(benchmark::State& state, const cipher::CipherHooks& hooks) {
    const QString text = cipherLikeText();
    const QString key = QStringLiteral("47rrKK26$$");
    for (auto _ : state) {
        bool running = true;
        benchmark::DoNotOptimize(cipher::ApplyCipher(text, key, running, hooks));
    }
    state.SetItemsProcessed(state.iterations() * fullPaneLength);
}

void BM_ApplyCipherFullPaneWithoutEvents(benchmark::State& state) {
    cipher::CipherHooks hooks;
    hooks.processEvents = [] {};
    runFullPane(state, hooks);
}
BENCHMARK(BM_ApplyCipherFullPaneWithoutEvents)->Unit(benchmark::kMillisecond);

void BM_ApplyCipherFullPaneWithEvents(benchmark::State& state) {
    // A visible window, as during a real run.
    QWidget window;
    window.resize(480, 330);
    window.show();
    runFullPane(state, cipher::CipherHooks{});
}
BENCHMARK(BM_ApplyCipherFullPaneWithEvents)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runHeadlessBenchmarks(argc, argv);
}
