// Writing a full pane to a file and reading it back into a pane, with text as a
// cipher run leaves it (any code from 1 to 255) and with plain lines of letters.
#include "cipher_like_text.h"
#include "forms/form.h"
#include "forms/text_pane.h"
#include "headless_benchmark_main.h"
#include "platform/code_page.h"
#include "text_files/text_files.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString plainLines() {
    const QString line =
        QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n");
    QString text;
    while (text.size() + line.size() <= forms::TextPane::MaxLength)
        text.append(line);
    return text.leftJustified(forms::TextPane::MaxLength, u'.');
}

struct FullPaneOnWindow {
    QTemporaryDir folder;
    forms::Form window;
    forms::TextPane* pane = new forms::TextPane(&window);
    QString path = folder.filePath(QStringLiteral("full.txt"));

    explicit FullPaneOnWindow(const QString& text) { pane->setText(text); }
};

void BM_WriteTextFileFullPane(benchmark::State& state, QString (*text)()) {
    FullPaneOnWindow fixture(text());
    for (auto _ : state)
        if (!text_files::WriteTextFile(fixture.window, *fixture.pane, fixture.path))
            state.SkipWithError("writing failed");
    state.SetBytesProcessed(state.iterations() * forms::TextPane::MaxLength);
}
BENCHMARK_CAPTURE(BM_WriteTextFileFullPane, cipher_like, cipherLikeText)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFileFullPane, plain_lines, plainLines)->Unit(benchmark::kMillisecond);

void BM_ReadTextFileFullPane(benchmark::State& state, QString (*text)()) {
    FullPaneOnWindow fixture(text());
    if (!text_files::WriteTextFile(fixture.window, *fixture.pane, fixture.path))
        state.SkipWithError("writing failed");
    forms::TextPane target(&fixture.window);
    for (auto _ : state)
        if (!text_files::ReadTextFile(fixture.window, target, fixture.path))
            state.SkipWithError("reading failed");
    state.SetBytesProcessed(state.iterations() * forms::TextPane::MaxLength);
}
BENCHMARK_CAPTURE(BM_ReadTextFileFullPane, cipher_like, cipherLikeText)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTextFileFullPane, plain_lines, plainLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runHeadlessBenchmarks(argc, argv);
}
