// Drawing the rows in view with the selection and the blinking caret, and
// keeping the rows in step with the viewport's size and focus.
#include "pane/text_pane.h"
#include "pane/text_pane_metrics.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>

namespace pane {

using namespace metrics;

namespace {

// Rows are scanned on this many units at a time while the program waits.
constexpr qsizetype scanStep = 8192;

} // namespace

// Rows have no fixed height here: the loop lays them out from the top row down and stacks each
// below the last, until the viewport is full or the rows run out.
void TextPane::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int caretRow = rowOf(position_);
    const qsizetype selectionStart = std::min(position_, anchor_);
    const qsizetype selectionEnd = std::max(position_, anchor_);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    paintedPosition_ = position_;
    paintedAnchor_ = anchor_;
    int row = topRow();
    // The margin scrolls away with row 0; a later top row starts flush with the viewport's edge.
    qreal top = row == 0 ? margin : 0;
    for (; hasRow(row) && top < viewport()->height(); ++row) {
        const bool hasCaret = row == caretRow;
        const auto layout = layoutRow(row, hasCaret && !preedit_.isEmpty());
        const QRectF band(0, top, viewport()->width(), layout->lineAt(0).height());
        top = band.bottom();
        // Skipped only after its layout, because the next row's top depends on this row's height.
        if (!event->region().intersects(band.toAlignedRect()))
            continue;
        const qsizetype start = rows_.start(row);
        QList<QTextLayout::FormatRange> selections;
        if (selectionStart < rows_.end(row) && selectionEnd > start) {
            const qsizetype from = std::max(selectionStart, start) - start;
            // One unit past the row's text marks a selected CR LF, as text edits
            // mark a selected line end.
            const qsizetype shownEnd = rows_.shownEnd(row);
            // With a row starting at 100, text to 103 and its end at 105, a selection of 101 to
            // 105 gives from 1 and to 4; one ending at 103 gives to 3 and no mark.
            const bool lineEndSelected = selectionEnd > shownEnd && shownEnd < rows_.end(row);
            const qsizetype to =
                std::min(selectionEnd, shownEnd) - start + (lineEndSelected ? 1 : 0);
            selections.append({int(from), int(to - from), selected});
        }
        const QPointF at(margin, band.top());
        layout->draw(&painter, at, selections);
        // Offsets in the layout count from the row's start. While an input method composes, the
        // caret ignores the blink phase and stands inside the composed text.
        if (hasCaret && (caretShown_ || !preedit_.isEmpty()))
            layout->drawCursor(&painter, at, int(position_ - start) + preeditCursor_, caretWidth);
    }
}

void TextPane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (rowWidth() == rows_.width())
        return;
    // Read before rows() is called: a row number means another place at another width, while a
    // text offset still names the same text.
    const qsizetype topStart =
        rows_.start(std::min(verticalScrollBar()->value(), rows_.count() - 1));
    rows();
    if (!isVisible())
        return;
    updateScrollBar();
    verticalScrollBar()->setValue(rowOf(topStart));
}

// The scroll bar counts rows, not pixels, so the whole viewport is repainted instead of shifted.
void TextPane::scrollContentsBy(int, int) {
    viewport()->update();
}

bool TextPane::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        updateScrollBar();
    return QAbstractScrollArea::viewportEvent(event);
}

// The flash time covers a full cycle, so 1000 ms toggles the caret every 500. At zero or less the
// focused caret stays steady.
void TextPane::restartBlinking() {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    caretShown_ = hasFocus();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
    viewport()->update(cursorRect(int(position_)).adjusted(-1, 0, 1, 0));
}

void TextPane::timerEvent(QTimerEvent* event) {
    if (event->timerId() == dragScrolling_.timerId()) {
        scrollWhileDragging();
        return;
    }
    if (event->timerId() == scanning_.timerId()) {
        // One step per tick lets the event loop run in between.
        if (rows().scanOn(scanStep))
            updateScrollBar();
        return;
    }
    if (event->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    viewport()->update(cursorRect(int(position_)).adjusted(-1, 0, 1, 0));
}

void TextPane::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlinking();
    emit gotFocus();
}

// Focus is already gone here, so restartBlinking() hides the caret and stops its timer.
void TextPane::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    restartBlinking();
}

} // namespace pane
