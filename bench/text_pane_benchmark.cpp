// A full pane of cipher output: setting it, reading it back, painting it, and
// counting it as the status line does on every mouse move.
#include "forms/text_pane.h"
#include "headless_benchmark_main.h"
#include "platform/code_page.h"

#include <QWindow>
#include <benchmark/benchmark.h>
#include <random>

namespace {

QString cipherLikeText() {
    std::mt19937 generator(1251);
    std::uniform_int_distribution<int> code(1, 255);
    const platform::CodePage& page = platform::CodePage::active();
    QString text;
    text.reserve(forms::TextPane::MaxLength);
    for (int index = 0; index < forms::TextPane::MaxLength; ++index)
        text.append(QChar(page.unitOf(std::uint8_t(code(generator)))));
    return text;
}

void BM_SetText(benchmark::State& state) {
    const QString text = cipherLikeText();
    forms::TextPane pane;
    for (auto _ : state)
        pane.setText(text);
}
BENCHMARK(BM_SetText)->Unit(benchmark::kMillisecond);

void BM_ReadText(benchmark::State& state) {
    forms::TextPane pane;
    pane.setText(cipherLikeText());
    for (auto _ : state)
        benchmark::DoNotOptimize(pane.Text());
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

void BM_SetAndReadText(benchmark::State& state) {
    const QString text = cipherLikeText();
    forms::TextPane pane;
    for (auto _ : state) {
        pane.setText(text);
        benchmark::DoNotOptimize(pane.Text());
    }
}
BENCHMARK(BM_SetAndReadText)->Unit(benchmark::kMillisecond);

// What the user waits for: the shown pane lays the text out for painting.
void BM_SetAndPaintShownPane(benchmark::State& state) {
    const QString text = cipherLikeText();
    forms::TextPane pane;
    pane.resize(457, 153);
    pane.show();
    while (!pane.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    for (auto _ : state) {
        pane.setText(text);
        pane.viewport()->repaint();
    }
}
BENCHMARK(BM_SetAndPaintShownPane)->Unit(benchmark::kMillisecond);

void BM_TextLength(benchmark::State& state) {
    forms::TextPane pane;
    pane.setText(cipherLikeText());
    for (auto _ : state)
        benchmark::DoNotOptimize(pane.TextLength());
}
BENCHMARK(BM_TextLength);

} // namespace

int main(int argc, char** argv) {
    return runHeadlessBenchmarks(argc, argv);
}
