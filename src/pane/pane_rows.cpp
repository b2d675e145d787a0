/*
 * Splits the text into rows by adding up character advances and stopping at a line end, a
 * mandatory break or the width. RowScanner finds one row's end, drawing on GlyphAdvances for
 * widths and LineBreaks for opportunities, both filled as they are asked. PaneRows holds the
 * starts and, in step with them, the reach of each row; the last known row stays open until
 * appendRow ends it or the text is complete. An edit must change the text first and then call
 * update, which shifts the break table before any row is scanned.
 */
#include "pane/pane_rows.h"

#include "pane/exact_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace pane {

using exact_text::isCrLfAt;
using exact_text::shownUnit;

GlyphAdvances::GlyphAdvances(const QFont& font, QPaintDevice* device) : metrics_(font, device) {}

qreal GlyphAdvances::ofSurrogatePair(QStringView pair) const {
    return metrics_.horizontalAdvance(pair.toString());
}

// Fills the cache slot ofUnit found empty. A new block starts with every advance at -1, the mark
// for not yet measured; unit 0x0416 goes to block 0x04, slot 0x16.
const GlyphAdvances::Shown& GlyphAdvances::learn(char16_t unit) {
    std::unique_ptr<Shown[]>& block = known_[unit >> 8];
    if (!block)
        block = std::make_unique<Shown[]>(256);
    const QChar shown = shownUnit(QChar(unit));
    Shown& known = block[unit & 0xFF];
    known.advance = float(metrics_.horizontalAdvance(shown));
    known.space = shown == u' ' || (shown > u'\x7f' && shown.isSpace());
    return known;
}

namespace {

// Rows break as a text layout wraps at word boundaries or anywhere: at the last
// opportunity that fits, else before the character that does not; spaces at the
// end of a row may stand past its edge.
class RowScanner {
public:
    RowScanner(QStringView text, LineBreaks& breaks, GlyphAdvances& advances, qreal width)
        : text_(text), breaks_(breaks), advances_(advances), width_(width) {}

    struct RowEnd {
        // -1 when the row is the last one.
        qsizetype next;
        RowReach reach;
    };

    // The first character is taken even if it is wider than the row, so each row moves the scan
    // on. With width 100 and units 10 wide, "abcde fghij" overflows at j, index 10, and goes back
    // to the break at 6; fitted is 100 and overflow 110. A row ended by a line end keeps an
    // infinite overflow, as more width would not lengthen it.
    RowEnd nextRow(qsizetype rowStart) {
        qreal x = 0;
        qsizetype lastBreak = -1;
        RowReach reach;
        const qsizetype size = text_.size();
        for (qsizetype index = rowStart; index < size;) {
            const char16_t unit = text_[index].unicode();
            // A CR LF that closes the text still leads to another row, an empty one starting at
            // the end.
            if (unit == u'\r' && index + 1 < size && text_[index + 1] == u'\n')
                return {index + 2, reach};
            if (index > rowStart) {
                const LineBreaks::Break opportunity = breaks_.before(index);
                if (opportunity == LineBreaks::mandatory)
                    return {index, reach};
                if (opportunity == LineBreaks::allowed)
                    lastBreak = index;
            }
            qsizetype length = 1;
            qreal advance = 0;
            bool space = false;
            if (unit == u'\t') {
                // On to the next multiple of 80 strictly past x: from 85 the advance is 75, from
                // exactly 80 a whole 80.
                advance = (std::floor(x / GlyphAdvances::tabStop) + 1) * GlyphAdvances::tabStop - x;
                space = true;
            } else if (QChar::isHighSurrogate(unit) && index + 1 < size &&
                       text_[index + 1].isLowSurrogate()) {
                length = 2;
                advance = advances_.ofSurrogatePair(text_.sliced(index, 2));
            } else {
                const GlyphAdvances::Shown& shown = advances_.ofUnit(unit);
                advance = shown.advance;
                space = shown.space;
            }
            // Spaces and tabs move x but neither end a row nor raise fitted, so they can hang past
            // the edge; the next visible character is then the one that overflows.
            if (!space && index > rowStart) {
                if (x + advance > width_) {
                    reach.overflow = x + advance;
                    return {lastBreak > rowStart ? lastBreak : index, reach};
                }
                reach.fitted = x + advance;
            }
            x += advance;
            index += length;
        }
        return {-1, reach};
    }

private:
    QStringView text_;
    LineBreaks& breaks_;
    GlyphAdvances& advances_;
    qreal width_;
};

} // namespace

// Up to the first known opportunity after position, or a window's length.
void LineBreaks::analyseFrom(qsizetype position) {
    const auto from = breaks_.begin() + position;
    const auto known = std::find_if(from, from + std::min(length, text_.size() + 1 - position),
                                    [](Break known) { return known != unknown; });
    // The window takes 16 extra units on either side for the rules to look at, and results within
    // the last 16 are dropped unless the text ends there. Asked at 100 in a long text with nothing
    // known ahead, it reads 84 to 8308 and fills 100 to 8291.
    const qsizetype start = std::max<qsizetype>(0, position - context);
    const qsizetype end = std::min(text_.size(), qsizetype(known - breaks_.begin()) + context);
    const qsizetype trustedEnd = end == text_.size() ? end + 1 : end - context;
    QString window(end - start, Qt::Uninitialized);
    const QChar* units = text_.constData();
    for (qsizetype index = start; index < end; ++index) {
        // CR LF stays as it is so that the finder sees a line end; other units are analysed as
        // shown. Neighbours are looked up in the whole text, as the window may cut a pair in two.
        const bool lineEnd =
            (units[index] == u'\r' && index + 1 < text_.size() && units[index + 1] == u'\n') ||
            (units[index] == u'\n' && index > 0 && units[index - 1] == u'\r');
        window[index - start] = lineEnd ? units[index] : shownUnit(units[index]);
    }
    // Positions the finder does not report must end as none, not unknown, or before would analyse
    // them again at each call.
    std::fill(from, breaks_.begin() + trustedEnd, none);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, window);
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        if (start + at >= position && start + at < trustedEnd)
            breaks_[std::size_t(start + at)] =
                finder.boundaryReasons() & QTextBoundaryFinder::MandatoryBreak ? mandatory
                                                                               : allowed;
    }
}

// Those the edit's surroundings may change are analysed again when asked for.
void LineBreaks::update(qsizetype position, qsizetype removed, qsizetype inserted) {
    const auto at = breaks_.begin() + position;
    // Keeps one entry per position plus one for the end. For 3 units replaced by 5 at 100, entries
    // 84 to 120 become unknown.
    breaks_.insert(breaks_.erase(at, at + removed), std::size_t(inserted), unknown);
    const qsizetype from = std::max<qsizetype>(0, position - context);
    const qsizetype to = std::min(text_.size() + 1, position + inserted + context);
    std::fill(breaks_.begin() + from, breaks_.begin() + to, unknown);
}

void PaneRows::setWidth(qreal width) {
    if (width == width_)
        return;
    width_ = width;
    refit();
}

// Leaves one open row at 0, never empty vectors, since the scans read starts_.back().
void PaneRows::forgetRows() {
    starts_.assign(1, 0);
    reaches_.assign(1, {});
    complete_ = false;
}

// Old rows are taken while they start where the new ones do and hold at the new
// width; the others are scanned again. Rows that stop meeting the old ones, as in
// a long line that wraps anywhere, are left to be scanned when asked for.
void PaneRows::refit() {
    constexpr int maxMissed = 64;
    const std::vector<qsizetype> oldStarts = std::move(starts_);
    const std::vector<RowReach> oldReaches = std::move(reaches_);
    const bool wasComplete = complete_;
    forgetRows();
    RowScanner scanner(text_, breaks_, advances_, width_);
    std::size_t old = 0;
    for (int missed = 0; missed <= maxMissed;) {
        const qsizetype start = starts_.back();
        while (old < oldStarts.size() && oldStarts[old] < start)
            ++old;
        const bool meets = old < oldStarts.size() && oldStarts[old] == start;
        // Past the last old start of an unfinished scan there is nothing left to meet, so the rest
        // waits until it is asked for.
        if (!meets && old == oldStarts.size() && !wasComplete)
            return;
        const bool ended = old + 1 < oldStarts.size() || wasComplete;
        RowScanner::RowEnd end{};
        // A row taken over costs no measuring and resets missed, so the limit counts scanned rows
        // in succession. The last old row has a valid reach only if the text was complete.
        if (meets && ended && oldReaches[old].holdsAt(width_)) {
            end = {old + 1 < oldStarts.size() ? oldStarts[old + 1] : -1, oldReaches[old]};
            missed = 0;
        } else {
            end = scanner.nextRow(start);
            ++missed;
        }
        if (!appendRow(end.next, end.reach))
            return;
    }
}

bool PaneRows::appendRow(qsizetype next, const RowReach& reach) {
    reaches_.back() = reach;
    if (next < 0) {
        complete_ = true;
        return false;
    }
    starts_.push_back(next);
    reaches_.emplace_back();
    return true;
}

void PaneRows::invalidate() {
    forgetRows();
    breaks_.invalidate();
}

void PaneRows::scanFromLast(qsizetype position, int rows) {
    if (complete_)
        return;
    RowScanner scanner(text_, breaks_, advances_, width_);
    // A row's end is the next row's start, hence the row + 2 from ensureRow: the end of row 4
    // needs six starts. A position of -1 or a count of 0 switches that condition off.
    while (starts_.back() <= position || count() < rows) {
        const RowScanner::RowEnd end = scanner.nextRow(starts_.back());
        if (!appendRow(end.next, end.reach))
            return;
    }
}

void PaneRows::ensureRow(int row) {
    scanFromLast(-1, row + 2);
}

void PaneRows::ensurePosition(qsizetype position) {
    scanFromLast(position, 0);
}

bool PaneRows::scanOn(qsizetype units) {
    scanFromLast(starts_.back() + units, 0);
    return complete_;
}

int PaneRows::expectedCount() const {
    // With one row known there is no average yet, and count() - 1 would divide by zero. With 11
    // rows known, the last at 500 of 2000 units, the average is 50 and the estimate 41.
    if (complete_ || starts_.back() == 0)
        return complete_ ? count() : 1;
    const double perRow = double(starts_.back()) / double(count() - 1);
    return count() + int(double(text_.size() - starts_.back()) / perRow);
}

RowChange PaneRows::update(qsizetype position, qsizetype removed, qsizetype inserted) {
    breaks_.update(position, removed, inserted);
    const qsizetype shift = inserted - removed;
    // One row early, because a word shortened by the edit may now fit on the row before.
    const int first = std::max(rowOf(position) - 1, 0);
    if (!complete_ && position >= starts_.back()) {
        starts_.resize(std::size_t(first) + 1);
        reaches_.resize(std::size_t(first) + 1);
        return {first, 0, 1, false};
    }
    // Old starts past the edit, where the new rows may meet them.
    auto old = std::upper_bound(starts_.begin(), starts_.end(), position + removed);
    const qsizetype lastKnown = starts_.back() + shift;
    std::vector<qsizetype> fresh;
    // Of the row first and of each fresh one.
    std::vector<RowReach> freshReaches;
    RowScanner scanner(text_, breaks_, advances_, width_);
    qsizetype next = starts_[std::size_t(first)];
    bool met = false;
    for (;;) {
        const RowScanner::RowEnd end = scanner.nextRow(next);
        freshReaches.push_back(end.reach);
        next = end.next;
        if (next < 0)
            break;
        // Rows can meet only past the inserted text, where old starts are compared after moving by
        // shift: with 3 units inserted, an old start at 150 matches a new one at 153.
        if (next > position + inserted) {
            while (old != starts_.end() && *old + shift < next)
                ++old;
            met = old != starts_.end() && *old + shift == next;
            if (met || (!complete_ && next > lastKnown))
                break;
        }
        fresh.push_back(next);
    }
    RowChange change{first, int(old - starts_.begin()) - first, int(fresh.size()) + 1, met};
    // The row before the edit's still ends where it did.
    const std::size_t edited = std::size_t(first) + 1;
    // If the row before the edit came out the same, it is left out of the report: first 4 with 3
    // removed and 3 inserted becomes first 5 with 2 and 2.
    if (edited < starts_.size() && starts_[edited] <= position && !fresh.empty() &&
        fresh.front() == starts_[edited]) {
        ++change.first;
        --change.removed;
        --change.inserted;
    }
    std::vector<qsizetype> tail;
    std::vector<RowReach> tailReaches;
    if (met) {
        tail.assign(old, starts_.end());
        for (qsizetype& start : tail)
            start += shift;
        tailReaches.assign(reaches_.begin() + (old - starts_.begin()), reaches_.end());
    } else {
        complete_ = next < 0;
        if (!complete_)
            freshReaches.back() = {};
    }
    // The start of row first stays but its reach is new, so starts_ is cut one entry later than
    // reaches_; both end up the same length.
    starts_.resize(std::size_t(first) + 1);
    starts_.insert(starts_.end(), fresh.begin(), fresh.end());
    starts_.insert(starts_.end(), tail.begin(), tail.end());
    reaches_.resize(std::size_t(first));
    reaches_.insert(reaches_.end(), freshReaches.begin(), freshReaches.end());
    reaches_.insert(reaches_.end(), tailReaches.begin(), tailReaches.end());
    return change;
}

qsizetype PaneRows::end(int row) const {
    return row + 1 < count() ? start(row + 1) : text_.size();
}

qsizetype PaneRows::shownEnd(int row) const {
    const qsizetype next = end(row);
    return row + 1 < count() && isCrLfAt(text_, next - 2) ? next - 2 : next;
}

// Ends where the next row goes on, with no CR LF between.
bool PaneRows::wraps(int row) const {
    return row + 1 < count() && shownEnd(row) == start(row + 1);
}

// A position at a row's start belongs to that row: with starts 0, 10 and 20, 10 is in row 1.
// Positions past the last known start give the last known row.
int PaneRows::rowOf(qsizetype position) const {
    return int(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
}

} // namespace pane
