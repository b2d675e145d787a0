// Where the caret and the selection go: by grapheme cluster, word, line, row and page.
#include "pane/exact_text.h"
#include "pane/text_pane.h"
#include "pane/text_pane_metrics.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace pane {

using namespace exact_text;
using namespace metrics;

namespace {

// Word boundaries of the shown text around a position, within its line of CR LF.
struct WordBounds {
    // Counted in the whole text, not in the window.
    qsizetype start;
    // In ascending order and counted in the whole text too, so callers compare them with a caret
    // position directly.
    std::vector<std::pair<qsizetype, QTextBoundaryFinder::BoundaryReasons>> boundaries;
};

// Works on the shown form, so placeholders take part in word breaking. Adding start to an offset
// in it relies on shown() giving one unit for each unit of the text.
WordBounds wordBoundsAround(QStringView text, qsizetype position) {
    const auto [start, end] = lineAround(text, position, wordReach);
    WordBounds bounds{start, {}};
    const QString window = shown(text.sliced(start, end - start));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
    finder.toStart();
    // Offset 0 is recorded before the first step and the finder gives -1 past the end, so the list
    // holds at least one entry, even for an empty line. wordEndAfter() takes back() on the
    // strength of that.
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        bounds.boundaries.emplace_back(start + at, finder.boundaryReasons());
    return bounds;
}

} // namespace

// Leaves desiredX_ alone: moveCursor() decides whether the caret's x is kept, and a run of
// vertical moves depends on it.
void TextPane::setCaret(qsizetype position, QTextCursor::MoveMode mode) {
    position_ = stopAtOrBefore(text_, position);
    if (mode == QTextCursor::MoveAnchor)
        anchor_ = position_;
    undo_.endRun();
    caretMoved();
    // Scrolls before marking rows for repaint, since updateSelectionChange() places them by the
    // scroll bar's value.
    ensureCursorVisible();
    updateSelectionChange();
}

void TextPane::caretMoved() {
    restartBlinking();
    updateMicroFocus();
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent moved(this, int(position_));
    QAccessible::updateAccessibility(&moved);
    // The smaller end goes first, whichever end the caret stands at.
    QAccessibleTextSelectionEvent selection(this, int(std::min(anchor_, position_)),
                                            int(std::max(anchor_, position_)));
    QAccessible::updateAccessibility(&selection);
}

void TextPane::setSelection(int anchor, int position) {
    // The anchor is set first, so that setCaret() with KeepAnchor reports and repaints the
    // finished selection.
    anchor_ = stopAtOrBefore(text_, anchor);
    setCaret(position, QTextCursor::KeepAnchor);
}

// Leaves the view where it is, as text edits do.
void TextPane::selectAll() {
    anchor_ = 0;
    position_ = text_.size();
    // Makes the next vertical move take its x from the caret's new place.
    desiredX_ = -1;
    undo_.endRun();
    caretMoved();
    viewport()->update();
}

QString TextPane::selectedText() const {
    const qsizetype start = std::min(position_, anchor_);
    return text_.sliced(start, std::max(position_, anchor_) - start);
}

// Finds the last word start before position, skipping blanks on the way: in "ab  cd" 5 gives 4,
// and 4 gives 0.
qsizetype TextPane::wordStartBefore(qsizetype position) const {
    if (position == 0)
        return 0;
    const WordBounds bounds = wordBoundsAround(text_, position);
    qsizetype found = -1;
    for (const auto& [at, reasons] : bounds.boundaries) {
        if (at < position && (reasons & QTextBoundaryFinder::StartOfItem))
            found = at;
    }
    if (found >= 0)
        return found;
    // With no word start before it, as among blanks that begin a line, the caret goes to the
    // window's start. When it is there already, previousStop() takes it back over the CR LF.
    return bounds.start < position ? bounds.start : previousStop(text_, position);
}

// Stops where the next word starts, not where this one ends: in "ab  cd" 1 gives 4. From 4 no
// later word starts, so the last boundary, 6, is taken.
qsizetype TextPane::wordEndAfter(qsizetype position) const {
    if (position >= text_.size())
        return text_.size();
    const WordBounds bounds = wordBoundsAround(text_, position);
    for (const auto& [at, reasons] : bounds.boundaries) {
        if (at > position && (reasons & QTextBoundaryFinder::StartOfItem))
            return at;
    }
    const qsizetype end = bounds.boundaries.back().first;
    // At the end of a line the last boundary is position itself; nextStop() then steps over the CR
    // LF, so the caret cannot get stuck there.
    return end > position ? end : nextStop(text_, position);
}

// The stretch between word boundaries that holds position.
std::pair<qsizetype, qsizetype> TextPane::wordAt(qsizetype position) const {
    const WordBounds bounds = wordBoundsAround(text_, position);
    qsizetype start = bounds.start;
    for (const auto& [at, reasons] : bounds.boundaries) {
        // A boundary at position opens the stretch that counts: in "ab cd" position 2 gives the
        // blank, 2 to 3, not the word before it.
        if (at > position)
            return {start, at};
        start = at;
    }
    // Reached when no boundary lies past position; at the window's end the pair is empty.
    return {start, position};
}

// The line of CR LF that holds position, without its CR LF.
std::pair<qsizetype, qsizetype> TextPane::lineAt(qsizetype position) const {
    const QStringView text(text_);
    // Relies on position not standing inside CR LF, which neither search would then see whole. In
    // "ab\r\ncd" position 5 gives 4 to 6, and position 2 gives 0 to 2.
    const qsizetype before = text.first(position).lastIndexOf(u"\r\n");
    const qsizetype after = text.sliced(position).indexOf(u"\r\n");
    return {before < 0 ? 0 : before + 2, after < 0 ? text.size() : position + after};
}

// What a drag selects by around position: a word, or a line with its CR LF.
std::pair<qsizetype, qsizetype> TextPane::unitAt(qsizetype position) const {
    if (selectingBy_ == SelectionUnit::word)
        return wordAt(position);
    if (selectingBy_ == SelectionUnit::character)
        return {position, position};
    const auto [start, end] = lineAt(position);
    return {start, isCrLfAt(text_, end) ? end + 2 : end};
}

// The row that many rows away from the caret's, at the caret's x.
qsizetype TextPane::verticalTarget(int rows) {
    const int row = rowOf(position_);
    int target = std::max(row + rows, 0);
    // hasRow() asks for the target's row first, so count() is only read as the end of the text
    // once that row is found not to exist.
    if (!hasRow(target))
        target = rows_.count() - 1;
    if (target == row)
        return position_;
    // Measured on the first of a run of vertical moves only, so passing through a short row does
    // not pull the caret left for good.
    if (desiredX_ < 0)
        desiredX_ = layoutRow(row)->lineAt(0).cursorToX(int(position_ - rows_.start(row)));
    const int index = layoutRow(target)->lineAt(0).xToCursor(desiredX_);
    // The end of a wrapped row is the same position as the next row's start, so the caret is held
    // at the last stop before it.
    return std::min(rows_.start(target) + index, lastStopIn(target));
}

void TextPane::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode) {
    const qreal keptX = desiredX_;
    desiredX_ = -1;
    // A plain step left or right with a selection only drops it: with 3 to 7 selected, Right goes
    // to 7 and Left to 3.
    const bool collapse = mode == QTextCursor::MoveAnchor && position_ != anchor_;
    qsizetype target = position_;
    switch (operation) {
    case QTextCursor::Start:
        target = 0;
        break;
    case QTextCursor::End:
        target = text_.size();
        break;
    case QTextCursor::NextCharacter:
    case QTextCursor::Right:
        target = collapse ? std::max(position_, anchor_) : nextCluster(text_, position_);
        break;
    case QTextCursor::PreviousCharacter:
    case QTextCursor::Left:
        target = collapse ? std::min(position_, anchor_) : previousCluster(text_, position_);
        break;
    case QTextCursor::NextWord:
    case QTextCursor::WordRight:
        target = wordEndAfter(position_);
        break;
    case QTextCursor::PreviousWord:
    case QTextCursor::WordLeft:
        target = wordStartBefore(position_);
        break;
    case QTextCursor::StartOfLine:
        target = rows_.start(rowOf(position_));
        break;
    case QTextCursor::EndOfLine:
        target = lastStopIn(rowOf(position_));
        break;
    case QTextCursor::Up:
    case QTextCursor::Down:
        desiredX_ = keptX;
        target = verticalTarget(operation == QTextCursor::Up ? -1 : 1);
        break;
    default:
        return;
    }
    setCaret(target, mode);
}

// A page moves the caret and the view together by the rows that fit.
void TextPane::movePage(bool down, QTextCursor::MoveMode mode) {
    QScrollBar& bar = *verticalScrollBar();
    const int rows = (down ? 1 : -1) * rowsFittingFrom(bar.value(), false);
    // Does not pass through moveCursor(), so desiredX_ lasts over pages as over rows. With row 10
    // on top, 20 rows fitting and the caret in row 15, a page down aims at row 35 and top row 30.
    const qsizetype target = verticalTarget(rows);
    bar.setValue(bar.value() + rows);
    // Comes after the scroll, so that ensureCursorVisible() judges the new view and need not
    // scroll by itself.
    setCaret(target, mode);
}

} // namespace pane
