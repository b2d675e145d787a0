// What the user waits for in a full pane, from the input until the pane has
// painted, beside the same on a QPlainTextEdit with the same font and text. The
// pane is as big as the main window's encrypted pane, in a shown window.
// Set and read back, a keystroke in the middle, ten keys in a burst, the pane
// 4 px wider or narrower with the caret in the middle and a paste of a full pane
// are posted to the event loop and timed until the viewport has painted, so that
// whatever either editor defers until then is paid inside the figure. A keystroke
// at the start and at the end, the pane 4 px wider or narrower, Page Down and
// Select All are sent directly and painted at once; what needs no paint there,
// such as the rest of the rows the pane scans while the program waits, is not
// measured.
#include "exposed_window.h"
#include "full_pane_texts.h"
#include "headless_benchmark_main.h"
#include "pane/exact_text.h"
#include "pane/text_pane.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <functional>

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

void postPress(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = {}) {
    QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

// Processes events until the viewport paints with what was posted done.
class PaintWaiter : public QObject {
public:
    explicit PaintWaiter(QWidget& viewport) { viewport.installEventFilter(this); }

    // False when no such paint comes.
    bool waitUntilPaintedWith(const std::function<bool()>& done) {
        const QDeadlineTimer deadline(10000);
        done_ = &done;
        painted_ = false;
        while (!painted_ && !deadline.hasExpired())
            QCoreApplication::processEvents();
        done_ = nullptr;
        return painted_;
    }

protected:
    // The paint itself follows the filter in the same dispatch, so it is over
    // before processEvents() returns.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && done_ != nullptr && (*done_)())
            painted_ = true;
        return false;
    }

private:
    const std::function<bool()>* done_ = nullptr;
    bool painted_ = false;
};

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
    PaintWaiter waiter{*editor->viewport()};
    bool exposed = false;
};

struct PaneSubject : Shown<pane::TextPane> {
    void set(const QString& text) { editor->setText(text); }
    QString read() const { return editor->text(); }
    void moveTo(int position) { editor->setSelection(position, position); }
    bool atEnd() const { return editor->cursorPosition() == editor->textLength(); }
    qsizetype length() const { return editor->textLength(); }
    // Copied from another pane.
    void putOnClipboard(const QString& text) {
        pane::TextPane source;
        source.setText(text);
        source.selectAll();
        source.copy();
    }
};

struct PlainTextEditSubject : Shown<QPlainTextEdit> {
    PlainTextEditSubject() {
        const pane::TextPane pane;
        editor->setFont(pane.font());
        editor->setPalette(pane.palette());
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // As the pane shows it, so that both show the same rows: a text document would
    // take every lone CR and LF for a line break.
    void set(const QString& text) { editor->setPlainText(asShown(text)); }
    static QString asShown(const QString& text) {
        return pane::exact_text::readable(text).replace(QStringLiteral("\r\n"),
                                                        QStringLiteral("\n"));
    }
    QString read() const { return editor->toPlainText(); }
    void moveTo(int position) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(std::min(position, editor->document()->characterCount() - 1));
        editor->setTextCursor(cursor);
    }
    bool atEnd() const { return editor->textCursor().atEnd(); }
    qsizetype length() const { return editor->document()->characterCount() - 1; }
    void putOnClipboard(const QString& text) {
        QGuiApplication::clipboard()->setText(asShown(text));
    }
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

// An operation on the pane and on QPlainTextEdit.
#define PANE_PAIR(Operation, run)                                                                  \
    void BM_##Operation##_Pane(benchmark::State& state, Text kind) {                               \
        run<PaneSubject>(state, kind);                                                             \
    }                                                                                              \
    void BM_##Operation##_PlainTextEdit(benchmark::State& state, Text kind) {                      \
        run<PlainTextEditSubject>(state, kind);                                                    \
    }

// Both on one text.
#define PANE_PAIR_ON(Operation, name, kind)                                                        \
    BENCHMARK_CAPTURE(BM_##Operation##_Pane, name, kind)->Unit(benchmark::kMillisecond);           \
    BENCHMARK_CAPTURE(BM_##Operation##_PlainTextEdit, name, kind)->Unit(benchmark::kMillisecond);

// Sent directly, on each of the three texts.
#define PANE_BENCHMARK(Operation, run)                                                             \
    PANE_PAIR(Operation, run)                                                                      \
    PANE_PAIR_ON(Operation, one_block, Text::oneBlock)                                             \
    PANE_PAIR_ON(Operation, three_blocks, Text::threeBlocks)                                       \
    PANE_PAIR_ON(Operation, plain_lines, Text::plainLines)

template <class Subject> void keystrokeAtStart(benchmark::State& state, Text kind) {
    keystrokeAt<Subject>(state, kind, 0.0);
}
template <class Subject> void keystrokeAtEnd(benchmark::State& state, Text kind) {
    keystrokeAt<Subject>(state, kind, 1.0);
}

PANE_BENCHMARK(KeystrokeAtStart, keystrokeAtStart)
PANE_BENCHMARK(KeystrokeAtEnd, keystrokeAtEnd)
PANE_BENCHMARK(ResizeBy4px, resizeBy4px)
PANE_BENCHMARK(PageDown, pageDown)
PANE_BENCHMARK(SelectAll, selectAll)

// Posted to the event loop and timed until the viewport has painted with it.

template <class Subject>
bool painted(benchmark::State& state, Subject& subject, const std::function<bool()>& done) {
    if (subject.waiter.waitUntilPaintedWith(done))
        return true;
    state.SkipWithError("the viewport never painted");
    return false;
}

template <class Subject> void setReadPaint(benchmark::State& state, Text kind) {
    const QString text = fullPane(kind);
    Subject subject;
    if (!ready(state, subject))
        return;
    for (auto _ : state) {
        bool set = false;
        QMetaObject::invokeMethod(
            subject.editor,
            [&] {
                subject.set(text);
                benchmark::DoNotOptimize(subject.read());
                set = true;
            },
            Qt::QueuedConnection);
        if (!painted(state, subject, [&] { return set; }))
            return;
    }
}

// Typed keys and as many Backspaces after them, unmeasured, so that the text
// stays short of full and every key is taken.
template <class Subject> void keysInMiddle(benchmark::State& state, Text kind, int keys) {
    const QString text = fullPane(kind).chopped(keys);
    Subject subject;
    if (!holding(state, subject, text))
        return;
    subject.moveTo(int(text.size() / 2));
    subject.paint();
    const qsizetype length = subject.length();
    for (auto _ : state) {
        for (int key = 0; key < keys; ++key)
            postPress(*subject.editor, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        if (!painted(state, subject, [&] { return subject.length() == length + keys; }))
            return;
        state.PauseTiming();
        for (int key = 0; key < keys; ++key)
            postPress(*subject.editor, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        const bool restored = painted(state, subject, [&] { return subject.length() == length; });
        state.ResumeTiming();
        if (!restored)
            return;
    }
}

template <class Subject> void keystrokeInMiddle(benchmark::State& state, Text kind) {
    keysInMiddle<Subject>(state, kind, 1);
}

template <class Subject> void tenKeysInBurst(benchmark::State& state, Text kind) {
    keysInMiddle<Subject>(state, kind, 10);
}

template <class Subject> void resizeBy4pxCaretInMiddle(benchmark::State& state, Text kind) {
    const QString text = fullPane(kind);
    Subject subject;
    if (!holding(state, subject, text))
        return;
    subject.moveTo(int(text.size() / 2));
    subject.paint();
    int change = 4;
    for (auto _ : state) {
        const int width = subject.editor->width() + change;
        QMetaObject::invokeMethod(
            subject.editor, [&] { subject.editor->resize(width, subject.editor->height()); },
            Qt::QueuedConnection);
        if (!painted(state, subject, [&] { return subject.editor->width() == width; }))
            return;
        change = -change;
    }
}

// Ctrl+V into an emptied editor, with a full pane on the clipboard as a copy
// from the same kind of editor leaves it.
template <class Subject> void pasteFullPane(benchmark::State& state, Text kind) {
    const QString text = fullPane(kind);
    Subject subject;
    if (!holding(state, subject, text))
        return;
    const qsizetype length = subject.length();
    subject.putOnClipboard(text);
    for (auto _ : state) {
        state.PauseTiming();
        subject.set(QString());
        subject.paint();
        state.ResumeTiming();
        postPress(*subject.editor, Qt::Key_V, Qt::ControlModifier);
        if (!painted(state, subject, [&] { return subject.length() == length; }))
            return;
    }
}

// Posted, on a full pane in one block and in lines of prose.
#define POSTED_PANE_BENCHMARK(Operation, run)                                                      \
    PANE_PAIR(Operation, run)                                                                      \
    PANE_PAIR_ON(Operation, one_block, Text::oneBlock)                                             \
    PANE_PAIR_ON(Operation, plain_lines, Text::plainLines)

POSTED_PANE_BENCHMARK(KeystrokeInMiddle, keystrokeInMiddle)
POSTED_PANE_BENCHMARK(TenKeysInBurst, tenKeysInBurst)
POSTED_PANE_BENCHMARK(ResizeBy4pxCaretInMiddle, resizeBy4pxCaretInMiddle)
POSTED_PANE_BENCHMARK(PasteFullPane, pasteFullPane)
POSTED_PANE_BENCHMARK(SetReadPaint, setReadPaint)

} // namespace

int main(int argc, char** argv) {
    return runHeadlessBenchmarks(argc, argv);
}
