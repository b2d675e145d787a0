// Rows laid out on demand, where a position stands in the viewport and back, and
// the scroll bar that follows the rows known so far.
#include "pane/exact_text.h"
#include "pane/text_pane.h"
#include "pane/text_pane_metrics.h"

#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace pane {

using namespace exact_text;
using namespace metrics;

namespace {

// Marks sit on their letter and joiners join only when shaped; rows without
// them, cipher output among them, are laid out faster unshaped.
QFont fontFor(QStringView row, const QFont& unshaped) {
    const bool needsShaping = std::any_of(row.begin(), row.end(), [](QChar unit) {
        return unit.isMark() || unit.isSurrogate() || unit == u'\u200C' || unit == u'\u200D';
    });
    if (!needsShaping)
        return unshaped;
    QFont shaped = unshaped;
    shaped.setStyleStrategy(
        QFont::StyleStrategy(unshaped.styleStrategy() & ~QFont::PreferNoShaping));
    return shaped;
}

} // namespace

qreal TextPane::rowWidth() const {
    return std::max<qreal>(viewport()->width() - 2 * margin, 1);
}

// A row laid out does not depend on the width: those that span the same text at
// the new width are kept.
PaneRows& TextPane::rows() const {
    if (rowWidth() == rows_.width())
        return rows_;
    struct Span {
        qsizetype start;
        qsizetype end;
        std::shared_ptr<QTextLayout> layout;
    };
    std::vector<Span> laidOut;
    for (auto& [row, layout] : layouts_)
        laidOut.push_back({rows_.start(row), rows_.end(row), std::move(layout)});
    layouts_.clear();
    rows_.setWidth(rowWidth());
    for (Span& span : laidOut) {
        const int row = rows_.rowOf(span.start);
        const bool ended = row + 1 < rows_.count() || rows_.isComplete();
        if (rows_.start(row) == span.start && ended && rows_.end(row) == span.end)
            layouts_.emplace(row, std::move(span.layout));
    }
    return rows_;
}

int TextPane::rowOf(qsizetype position) const {
    rows().ensurePosition(position);
    return rows_.rowOf(position);
}

bool TextPane::hasRow(int row) const {
    rows().ensureRow(row);
    return row >= 0 && row < rows_.count();
}

// Where the caret may stand last in a row: before the break when the row wraps.
qsizetype TextPane::lastStopIn(int row) const {
    rows().ensureRow(row);
    return rows_.wraps(row) ? previousStop(text_, rows_.start(row + 1)) : rows_.shownEnd(row);
}

std::shared_ptr<QTextLayout> TextPane::layoutRow(int row, bool withPreedit) const {
    rows().ensureRow(row);
    if (!withPreedit) {
        if (const auto known = layouts_.find(row); known != layouts_.end())
            return known->second;
    }
    const qsizetype start = rows_.start(row);
    const qsizetype end = rows_.shownEnd(row);
    const QStringView units = QStringView(text_).sliced(start, end - start);
    auto layout = std::make_shared<QTextLayout>(shown(units), fontFor(units, font()), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(GlyphAdvances::tabStop);
    layout->setTextOption(option);
    if (withPreedit) {
        layout->setPreeditArea(int(position_ - start), preedit_);
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute& attribute : preeditAttributes_) {
            if (attribute.type != QInputMethodEvent::TextFormat)
                continue;
            const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
            if (format.isValid()) {
                formats.append(
                    {int(position_ - start) + attribute.start, attribute.length, format});
            }
        }
        layout->setFormats(formats);
    }
    layout->beginLayout();
    layout->createLine().setLeadingIncluded(true);
    layout->endLayout();
    if (!withPreedit) {
        // Enough for the rows in view and those a page key looks at.
        if (layouts_.size() > 64)
            layouts_.clear();
        layouts_.emplace(row, layout);
    }
    return layout;
}

// The rows before the change stay as they were; those after it move.
void TextPane::keepLayoutsBeside(const RowChange& change) {
    std::map<int, std::shared_ptr<QTextLayout>> kept;
    const int after = change.first + change.removed;
    for (auto& [row, layout] : layouts_) {
        if (row < change.first)
            kept.emplace_hint(kept.end(), row, std::move(layout));
        else if (change.restKept && row >= after)
            kept.emplace_hint(kept.end(), row + change.inserted - change.removed,
                              std::move(layout));
    }
    layouts_ = std::move(kept);
}

qreal TextPane::rowHeight(int row) const {
    return layoutRow(row)->lineAt(0).height();
}

// Rows that fit whole into the viewport, from row down or up; at least one.
int TextPane::rowsFittingFrom(int row, bool upwards) const {
    const qreal room = viewport()->height() - (upwards ? 2 * margin : margin);
    qreal used = 0;
    int fitting = 0;
    for (int at = row; at >= 0 && hasRow(at); at += upwards ? -1 : 1) {
        used += rowHeight(at);
        if (used > room)
            break;
        ++fitting;
    }
    return std::max(fitting, 1);
}

// Until the rows are all known the range is estimated; the rest is scanned in
// steps while the program waits for input.
void TextPane::updateScrollBar() {
    if (!isVisible())
        return;
    QScrollBar& bar = *verticalScrollBar();
    const int top = bar.value();
    const int page = rowsFittingFrom(top, false);
    if (rows().isComplete())
        bar.setRange(0, std::max(0, rows_.count() - rowsFittingFrom(rows_.count() - 1, true)));
    else
        bar.setRange(0, std::max({0, rows_.expectedCount() - page, top}));
    bar.setPageStep(page);
    if (rows_.isComplete())
        scanning_.stop();
    else if (!scanning_.isActive())
        scanning_.start(0, this);
}

// Rows from first to last, or to the viewport's bottom when last is -1.
void TextPane::updateRows(int first, int last) const {
    if (!isVisible())
        return;
    const qreal top = rowTop(first);
    const qreal bottom = last < 0 ? viewport()->height() : rowTop(last) + rowHeight(last);
    viewport()->update(QRectF(0, top, viewport()->width(), bottom - top).toAlignedRect());
}

void TextPane::updateRowsBetween(qsizetype from, qsizetype to) const {
    updateRows(rowOf(std::min(from, text_.size())), rowOf(std::min(to, text_.size())));
}

// Where the caret or the selection changed since the viewport last showed them.
void TextPane::updateSelectionChange() const {
    const auto [paintedStart, paintedEnd] = std::minmax(paintedPosition_, paintedAnchor_);
    const auto [start, end] = std::minmax(position_, anchor_);
    updateRowsBetween(std::min(paintedStart, start), std::max(paintedStart, start));
    updateRowsBetween(std::min(paintedEnd, end), std::max(paintedEnd, end));
}

int TextPane::topRow() const {
    const int top = verticalScrollBar()->value();
    return hasRow(top) ? top : rows_.count() - 1;
}

// The visible row under viewport y, the last one drawn when y is below them all.
TextPane::Row TextPane::visibleRowAt(qreal y) const {
    int row = topRow();
    qreal top = row == 0 ? margin : 0;
    const int caretRow = rowOf(position_);
    for (;;) {
        auto layout = layoutRow(row, row == caretRow && !preedit_.isEmpty());
        const qreal height = layout->lineAt(0).height();
        if (y < top + height || !hasRow(row + 1) || top + height >= viewport()->height())
            return {std::move(layout), top, row};
        top += height;
        ++row;
    }
}

qreal TextPane::rowTop(int row) const {
    const int first = topRow();
    qreal top = first == 0 ? margin : 0;
    // Out of view, rows count as high as the first one in view: laying out every
    // row between would cost what the pane saves.
    if (row < first)
        return top - (first - row) * rowHeight(first);
    int at = first;
    for (; at < row && top < viewport()->height(); ++at)
        top += rowHeight(at);
    return top + (row - at) * rowHeight(first);
}

QRect TextPane::cursorRect(int position) const {
    const int row = rowOf(position);
    const qreal top = rowTop(row);
    const auto layout = layoutRow(row);
    const QTextLine line = layout->lineAt(0);
    const qreal x = margin + line.cursorToX(int(position - rows_.start(row)));
    return QRectF(x, top, caretWidth, line.height()).toAlignedRect();
}

int TextPane::positionAt(const QPoint& viewportPoint) const {
    const Row row = visibleRowAt(viewportPoint.y());
    const int index = row.layout->lineAt(0).xToCursor(viewportPoint.x() - margin);
    const qsizetype start = rows_.start(row.number);
    return int(stopAtOrBefore(text_, std::min(start + index, lastStopIn(row.number))));
}

void TextPane::ensureVisible(int position) {
    if (!isVisible())
        return;
    const int row = rowOf(position);
    QScrollBar& bar = *verticalScrollBar();
    if (row >= bar.maximum())
        updateScrollBar();
    if (row < bar.value())
        bar.setValue(row);
    else if (row >= bar.value() + rowsFittingFrom(bar.value(), false))
        bar.setValue(row - rowsFittingFrom(row, true) + 1);
}

} // namespace pane
