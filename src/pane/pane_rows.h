// Where a pane's rows start at a given width, found by scanning the exact text:
// as far as what is shown needs, then on in steps until the whole text is known;
// kept, and after an edit scanned again only from the row before the edit until
// the rows meet the old ones. At another width a row keeps its end while it still
// fits and what ended it still does not. The line-break opportunities rows stop
// at do not depend on the width, so they are kept across widths and edits.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace pane {

// Advances of shown characters in the pane's font, glyph fallback included,
// looked up once per unit.
class GlyphAdvances {
public:
    // A unit of the text as it is shown.
    struct Shown {
        float advance = -1;
        // May stand past a row's edge.
        bool space = false;
    };

    GlyphAdvances(const QFont& font, QPaintDevice* device);
    const Shown& ofUnit(char16_t unit) {
        const std::unique_ptr<Shown[]>& block = known_[unit >> 8];
        if (block && block[unit & 0xFF].advance >= 0)
            return block[unit & 0xFF];
        return learn(unit);
    }
    qreal ofSurrogatePair(QStringView pair) const;
    static constexpr qreal tabStop = 80;

private:
    const Shown& learn(char16_t unit);

    QFontMetricsF metrics_;
    // By the unit's high byte: a text touches few blocks of 256.
    std::array<std::unique_ptr<Shown[]>, 256> known_;
};

// Where rows may end in the shown text, analysed a window at a time as the rows
// reach it: the rules look at a few characters on either side, so the edges of a
// window are not trusted.
class LineBreaks {
public:
    enum Break : char { none, allowed, mandatory, unknown };

    explicit LineBreaks(const QString& text) : text_(text) { invalidate(); }

    // Forgets every opportunity: the text was replaced.
    void invalidate() { breaks_.assign(std::size_t(text_.size() + 1), unknown); }
    // As PaneRows::update.
    void update(qsizetype position, qsizetype removed, qsizetype inserted);

    // Whether and how a row may end before position.
    Break before(qsizetype position) {
        if (breaks_[std::size_t(position)] == unknown)
            analyseFrom(position);
        return breaks_[std::size_t(position)];
    }

private:
    static constexpr qsizetype context = 16;
    static constexpr qsizetype length = 8192;

    void analyseFrom(qsizetype position);

    const QString& text_;
    // One for each position before a unit and one at the end.
    std::vector<Break> breaks_;
};

// Which rows an edit laid anew, counted from first: removed old rows gave way to
// inserted new ones. The rows after them are the old ones moved by inserted -
// removed, or, unless restKept, no longer known.
struct RowChange {
    int first = 0;
    int removed = 0;
    int inserted = 0;
    bool restKept = false;
};

// The widths at which a row ends where it does: from the width its characters
// need, up to that at which the character that ended it would fit.
struct RowReach {
    qreal fitted = 0;
    qreal overflow = std::numeric_limits<qreal>::infinity();
    bool holdsAt(qreal width) const { return fitted <= width && width < overflow; }
};

class PaneRows {
public:
    PaneRows(const QString& text, GlyphAdvances& advances)
        : text_(text), advances_(advances), breaks_(text) {}

    void setWidth(qreal width);
    qreal width() const { return width_; }
    // Forgets every row: the text was replaced.
    void invalidate();
    // The text has already changed: removed units at position gave way to inserted ones.
    RowChange update(qsizetype position, qsizetype removed, qsizetype inserted);

    // Scans on until row is known and its end with it, or the text ends.
    void ensureRow(int row);
    // Scans on until the row holding position is known.
    void ensurePosition(qsizetype position);
    // Scans about units more; true once the whole text is known.
    bool scanOn(qsizetype units);
    bool isComplete() const { return complete_; }

    // The rows known so far.
    int count() const { return int(starts_.size()); }
    // The rows the whole text will make: counted once known, estimated before.
    int expectedCount() const;
    qsizetype start(int row) const { return starts_[std::size_t(row)]; }
    // The end of what the row shows: before its CR LF, if it ends in one. The row
    // after it must be known.
    qsizetype shownEnd(int row) const;
    qsizetype end(int row) const;
    bool wraps(int row) const;
    int rowOf(qsizetype position) const;

private:
    void forgetRows();
    void refit();
    // Ends the last row before next, -1 at the end of the text; false once the
    // text is complete.
    bool appendRow(qsizetype next, const RowReach& reach);
    // Scans on from the last known row until a row starts past position and
    // rows are known, or the text ends.
    void scanFromLast(qsizetype position, int rows);

    const QString& text_;
    GlyphAdvances& advances_;
    LineBreaks breaks_;
    qreal width_ = 0;
    std::vector<qsizetype> starts_{0};
    // One for each row; known once the row after it is, or the text is complete.
    std::vector<RowReach> reaches_{1};
    bool complete_ = false;
};

} // namespace pane
