// What the user waits for in a full pane, from the input until the pane has
// painted, beside the same on a QPlainTextEdit with the same font and text: set
// and read back, a keystroke at the start, in the middle and at the end, the pane
// 4 px wider or narrower, Page Down, Select All. The pane is as big as the main
// window's encrypted pane, in a shown window; what needs no paint, such as the
// rest of the rows the pane scans while the program waits, is not measured.
#include "exposed_window.h"
#include "forms/exact_text.h"
#include "forms/text_pane.h"
#include "full_pane_texts.h"
#include "headless_benchmark_main.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

enum class Text { oneBlock, threeBlocks, plainLines };

QString fullPane(Text text) {
    switch (text) {
    case Text::oneBlock:
        return cipherLikeTextInOneBlock();
    case Text::threeBlocks:
        return cipherLikeText();
    case Text::plainLines:
        return plainLinesText();
    }
    return {};
}

void press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &up);
}

// The editor in a shown window, at the encrypted pane's size.
template <class Editor> class Shown {
public:
    Shown() {
        editor->setGeometry(0, 0, 457, 157);
        window.resize(457, 157);
        window.show();
        exposed = processEventsUntilExposed(window);
        editor->setFocus();
    }
    void paint() { editor->viewport()->repaint(); }

    QWidget window;
    Editor* editor = new Editor(&window);
    bool exposed = false;
};

struct PaneSubject : Shown<forms::TextPane> {
    void set(const QString& text) { editor->setText(text); }
    QString read() const { return editor->text(); }
    void moveTo(int position) { editor->setSelection(position, position); }
    bool atEnd() const { return editor->cursorPosition() == editor->textLength(); }
};

struct PlainTextEditSubject : Shown<QPlainTextEdit> {
    PlainTextEditSubject() {
        const forms::TextPane pane;
        editor->setFont(pane.font());
        editor->setPalette(pane.palette());
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // As the pane shows it, so that both show the same rows: a text document would
    // take every lone CR and LF for a line break.
    void set(const QString& text) {
        editor->setPlainText(forms::exact_text::readable(text).replace(QStringLiteral("\r\n"),
                                                                       QStringLiteral("\n")));
    }
    QString read() const { return editor->toPlainText(); }
    void moveTo(int position) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(std::min(position, editor->document()->characterCount() - 1));
        editor->setTextCursor(cursor);
    }
    bool atEnd() const { return editor->textCursor().atEnd(); }
};

template <class Subject> bool ready(benchmark::State& state, const Subject& subject) {
    if (!subject.exposed)
        state.SkipWithError("the window was never exposed");
    return subject.exposed;
}

// Shown, holding the text and painted once.
template <class Subject>
bool holding(benchmark::State& state, Subject& subject, const QString& text) {
    if (!ready(state, subject))
        return false;
    subject.set(text);
    subject.paint();
    return true;
}

template <class Subject> void setReadPaint(benchmark::State& state, Text kind) {
    const QString text = fullPane(kind);
    Subject subject;
    if (!ready(state, subject))
        return;
    for (auto _ : state) {
        subject.set(text);
        benchmark::DoNotOptimize(subject.read());
        subject.paint();
    }
}

// One character typed and painted; Backspace takes it away again, unmeasured, so
// that the text stays one short of full and every keystroke is taken.
template <class Subject> void keystrokeAt(benchmark::State& state, Text kind, double where) {
    const QString text = fullPane(kind).chopped(1);
    Subject subject;
    if (!holding(state, subject, text))
        return;
    subject.moveTo(int(double(text.size()) * where));
    subject.paint();
    for (auto _ : state) {
        press(*subject.editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        subject.paint();
        state.PauseTiming();
        press(*subject.editor, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        subject.paint();
        state.ResumeTiming();
    }
}

template <class Subject> void resizeBy4px(benchmark::State& state, Text kind) {
    Subject subject;
    if (!holding(state, subject, fullPane(kind)))
        return;
    int change = 4;
    for (auto _ : state) {
        subject.editor->resize(subject.editor->width() + change, subject.editor->height());
        subject.paint();
        change = -change;
    }
}

template <class Subject> void pageDown(benchmark::State& state, Text kind) {
    Subject subject;
    if (!holding(state, subject, fullPane(kind)))
        return;
    for (auto _ : state) {
        press(*subject.editor, Qt::Key_PageDown);
        subject.paint();
        if (subject.atEnd()) {
            state.PauseTiming();
            subject.moveTo(0);
            subject.editor->verticalScrollBar()->setValue(0);
            subject.paint();
            state.ResumeTiming();
        }
    }
}

template <class Subject> void selectAll(benchmark::State& state, Text kind) {
    Subject subject;
    if (!holding(state, subject, fullPane(kind)))
        return;
    for (auto _ : state) {
        press(*subject.editor, Qt::Key_A, Qt::ControlModifier);
        subject.paint();
        state.PauseTiming();
        subject.moveTo(0);
        subject.paint();
        state.ResumeTiming();
    }
}

// Each operation on the pane and on QPlainTextEdit, for each of the three texts.
#define PANE_BENCHMARK(Operation, run)                                                             \
    void BM_##Operation##_Pane(benchmark::State& state, Text kind) {                               \
        run<PaneSubject>(state, kind);                                                             \
    }                                                                                              \
    void BM_##Operation##_PlainTextEdit(benchmark::State& state, Text kind) {                      \
        run<PlainTextEditSubject>(state, kind);                                                    \
    }                                                                                              \
    BENCHMARK_CAPTURE(BM_##Operation##_Pane, one_block, Text::oneBlock)                            \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(BM_##Operation##_PlainTextEdit, one_block, Text::oneBlock)                   \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(BM_##Operation##_Pane, three_blocks, Text::threeBlocks)                      \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(BM_##Operation##_PlainTextEdit, three_blocks, Text::threeBlocks)             \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(BM_##Operation##_Pane, plain_lines, Text::plainLines)                        \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(BM_##Operation##_PlainTextEdit, plain_lines, Text::plainLines)               \
        ->Unit(benchmark::kMillisecond);

template <class Subject> void keystrokeAtStart(benchmark::State& state, Text kind) {
    keystrokeAt<Subject>(state, kind, 0.0);
}
template <class Subject> void keystrokeInMiddle(benchmark::State& state, Text kind) {
    keystrokeAt<Subject>(state, kind, 0.5);
}
template <class Subject> void keystrokeAtEnd(benchmark::State& state, Text kind) {
    keystrokeAt<Subject>(state, kind, 1.0);
}

PANE_BENCHMARK(SetReadPaint, setReadPaint)
PANE_BENCHMARK(KeystrokeAtStart, keystrokeAtStart)
PANE_BENCHMARK(KeystrokeInMiddle, keystrokeInMiddle)
PANE_BENCHMARK(KeystrokeAtEnd, keystrokeAtEnd)
PANE_BENCHMARK(ResizeBy4px, resizeBy4px)
PANE_BENCHMARK(PageDown, pageDown)
PANE_BENCHMARK(SelectAll, selectAll)

} // namespace

int main(int argc, char** argv) {
    return runHeadlessBenchmarks(argc, argv);
}
