// Where a pane's rows start at a given width, found by scanning the exact text:
// as far as what is shown needs, then on in steps until the whole text is known;
// kept, and after an edit scanned again only from the row before the edit until
// the rows meet the old ones.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace forms {

// Advances of shown characters in the pane's font, glyph fallback included,
// looked up once per character.
class GlyphAdvances {
public:
    GlyphAdvances(const QFont& font, QPaintDevice* device);
    qreal of(QStringView character);
    static constexpr qreal tabStop = 80;

private:
    QFontMetricsF metrics_;
    // By the unit's high byte: a text touches few blocks of 256.
    std::array<std::unique_ptr<float[]>, 256> known_;
};

class PaneRows {
public:
    PaneRows(const QString& text, GlyphAdvances& advances) : text_(text), advances_(advances) {}

    void setWidth(qreal width);
    qreal width() const { return width_; }
    // Forgets every row: the text was replaced.
    void invalidate();
    // The text has already changed: removed units at position gave way to inserted ones.
    void update(qsizetype position, qsizetype removed, qsizetype inserted);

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
    void scanFromLast(qsizetype until);

    const QString& text_;
    GlyphAdvances& advances_;
    qreal width_ = 0;
    std::vector<qsizetype> starts_{0};
    bool complete_ = false;
};

} // namespace forms
