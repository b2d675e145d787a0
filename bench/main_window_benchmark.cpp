// The main window as the program starts it, from construction until it is shown
// on the screen: the settings hive opened afresh, the key and the placement read,
// the window laid out and exposed; unloading is not measured. And a full pane of
// cipher output set into the shown window's encrypted pane, read back and
// painted, as a cipher run ends.
#include "exposed_window.h"
#include "forms/form.h"
#include "forms/text_pane_control.h"
#include "full_pane_texts.h"
#include "headless_benchmark_main.h"
#include "main_window/form1.h"
#include "platform/code_page.h"
#include "platform/registry_hive.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Loaded, shown and exposed; unloaded again at the end, with the hive closed.
class ShownMainWindow {
public:
    ShownMainWindow() : window_(std::make_unique<main_window::Form1>()) {
        forms::Forms::Load(*window_);
        window_->show();
        exposed_ = processEventsUntilExposed(*window_);
    }
    ~ShownMainWindow() {
        forms::Forms::Unload(*window_);
        window_.reset();
        QCoreApplication::processEvents();
        platform::RegistryHive::resetForTests();
    }
    ShownMainWindow(const ShownMainWindow&) = delete;
    ShownMainWindow& operator=(const ShownMainWindow&) = delete;

    bool exposed() const { return exposed_; }
    main_window::Form1* operator->() const { return window_.get(); }

private:
    std::unique_ptr<main_window::Form1> window_;
    bool exposed_ = false;
};

void BM_MainWindowShown(benchmark::State& state) {
    for (auto _ : state) {
        auto window = std::make_unique<ShownMainWindow>();
        state.PauseTiming();
        const bool exposed = window->exposed();
        window.reset();
        state.ResumeTiming();
        if (!exposed) {
            state.SkipWithError("the window was never exposed");
            break;
        }
    }
}
BENCHMARK(BM_MainWindowShown)->Unit(benchmark::kMillisecond);

void BM_FullPaneSetReadPaintInTheShownWindow(benchmark::State& state, QString (*text)()) {
    const QString full = text();
    const ShownMainWindow window;
    if (!window.exposed())
        state.SkipWithError("the window was never exposed");
    for (auto _ : state) {
        window->Text2->setText(full);
        benchmark::DoNotOptimize(window->Text2->text());
        window->Text2->viewport()->repaint();
    }
}
BENCHMARK_CAPTURE(BM_FullPaneSetReadPaintInTheShownWindow, one_block, cipherLikeTextInOneBlock)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullPaneSetReadPaintInTheShownWindow, three_blocks, cipherLikeText)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    forms::Forms::setOnLastUnloaded({});
    return runHeadlessBenchmarks(argc, argv);
}
