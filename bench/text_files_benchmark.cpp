// Writing a full pane to a file and reading it back into the source pane of a
// shown window until the pane has painted, with text as a cipher run leaves it
// (any code from 1 to 255) and with plain lines of letters, these in the code
// page and in UTF-8. Reading tells UTF-8 apart, so the cipher's text is the slow case.
#include "exposed_window.h"
#include "forms/form.h"
#include "full_pane_texts.h"
#include "headless_benchmark_main.h"
#include "pane/text_pane.h"
#include "platform/file_text.h"
#include "text_files/text_files.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct FullPaneOnWindow {
    QTemporaryDir folder;
    forms::Form window;
    pane::TextPane* pane = new pane::TextPane(&window);
    QString path = folder.filePath(QStringLiteral("full.txt"));

    FullPaneOnWindow(const QString& text, platform::FileEncoding encoding) {
        pane->setText(text);
        pane->setFileEncoding(encoding);
    }
};

void BM_WriteTextFileFullPane(benchmark::State& state, QString (*text)(),
                              platform::FileEncoding encoding) {
    FullPaneOnWindow fixture(text(), encoding);
    for (auto _ : state) {
        if (!text_files::WriteTextFile(fixture.window, *fixture.pane, fixture.path))
            state.SkipWithError("writing failed");
    }
    state.SetBytesProcessed(state.iterations() * pane::TextPane::maxLength);
}
BENCHMARK_CAPTURE(BM_WriteTextFileFullPane, cipher_like, cipherLikeText,
                  platform::FileEncoding::codePage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFileFullPane, plain_lines, plainLinesText,
                  platform::FileEncoding::codePage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteTextFileFullPane, plain_lines_utf8, plainLinesText,
                  platform::FileEncoding::utf8)
    ->Unit(benchmark::kMillisecond);

void BM_ReadTextFilePaintFullPane(benchmark::State& state, QString (*text)(),
                                  platform::FileEncoding encoding) {
    FullPaneOnWindow fixture(text(), encoding);
    if (!text_files::WriteTextFile(fixture.window, *fixture.pane, fixture.path))
        state.SkipWithError("writing failed");
    fixture.pane->setGeometry(0, 0, 457, 157);
    fixture.window.resize(457, 157);
    fixture.window.show();
    if (!processEventsUntilExposed(fixture.window))
        state.SkipWithError("the window was never exposed");
    for (auto _ : state) {
        if (!text_files::ReadTextFile(fixture.window, *fixture.pane, 1, fixture.path))
            state.SkipWithError("reading failed");
        fixture.pane->viewport()->repaint();
    }
    state.SetBytesProcessed(state.iterations() * pane::TextPane::maxLength);
}
BENCHMARK_CAPTURE(BM_ReadTextFilePaintFullPane, cipher_like, cipherLikeText,
                  platform::FileEncoding::codePage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTextFilePaintFullPane, plain_lines, plainLinesText,
                  platform::FileEncoding::codePage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadTextFilePaintFullPane, plain_lines_utf8, plainLinesText,
                  platform::FileEncoding::utf8)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runHeadlessBenchmarks(argc, argv);
}
