/*
 * Draws, scrolls and edits a UTF-16 text row by row. The text, caret and anchor are held here;
 * rows_ knows where rows start and layouts_ caches laid-out rows by number, so a change of text or
 * width must refresh both. User edits pass through replace(), which records them for undo, and
 * then apply(), which changes text, rows, caret and scroll bar. Undo and redo enter at apply().
 * The scroll bar counts rows, not pixels, and its range stays an estimate until scanning in idle
 * time has reached the end of the text.
 */
#include "forms/text_pane.h"

#include "forms/exact_text.h"
#include "forms/pane_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

namespace forms {

using namespace exact_text;

namespace {

// As a text document leaves around its text.
constexpr qreal Margin = 4;
constexpr int CaretWidth = 1;
// Words are looked for this far around a position.
constexpr qsizetype WordReach = 256;
// Rows are scanned on this many units at a time while the program waits.
constexpr qsizetype ScanStep = 8192;

// The same font measures characters for the row breaks and draws the rows, so a change here must
// keep reaching both advances_ and setFont().
QFont paneFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(12);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    // Cipher output alternates scripts character by character; shaping it run by
    // run would cost more than laying it out.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Copies the units in the machine's byte order, with no mark or terminator: "ab" gives 4 bytes.
// fromUtf16Bytes() is its inverse.
QByteArray utf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()),
                      text.size() * qsizetype(sizeof(char16_t)));
}

// The division would drop an odd last byte, so the caller checks for whole units first.
QString fromUtf16Bytes(const QByteArray& bytes) {
    QString text(bytes.size() / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * sizeof(char16_t));
    return text;
}

QString pastedText(const QMimeData& source) {
    // The pane's own format comes first because it carries the units unchanged, lone surrogates
    // and line ends included. With an odd byte count, or without that format, the plain text is
    // taken and its line ends converted.
    if (source.hasFormat(TextPane::ExactTextMimeType)) {
        const QByteArray bytes = source.data(TextPane::ExactTextMimeType);
        if (bytes.size() % qsizetype(sizeof(char16_t)) == 0)
            return fromUtf16Bytes(bytes);
    }
    return withCrLfLineEnds(source.text());
}

// What a text control would insert for a key press.
bool isTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    // Tested before the modifiers, so a format character such as a zero-width joiner is typed even
    // with Ctrl held.
    if (first.category() == QChar::Other_Format)
        return true;
    // Ctrl or Ctrl+Shift alone marks a command. Ctrl with Alt passes, as Windows reports AltGr
    // that way and AltGr types characters.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    // isPrint() is false for private-use characters and for surrogates, so both are admitted by
    // hand, a surrogate just as the start of a full pair.
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

bool isEnter(const QKeyEvent& event) {
    return event.matches(QKeySequence::InsertParagraphSeparator) ||
           event.matches(QKeySequence::InsertLineSeparator);
}

struct KeyMove {
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation operation;
    QTextCursor::MoveMode mode;
};

// Searched by moveByKey(), and by event() to claim these keys ahead of the window's shortcuts. The
// size must match the rows: a larger one would leave zeroed entries at the end.
constexpr std::array<KeyMove, 18> KeyMoves = {{
    {QKeySequence::MoveToNextChar, QTextCursor::NextCharacter, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousChar, QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextChar, QTextCursor::NextCharacter, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousChar, QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToNextWord, QTextCursor::NextWord, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousWord, QTextCursor::PreviousWord, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextWord, QTextCursor::NextWord, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousWord, QTextCursor::PreviousWord, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfLine, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfLine, QTextCursor::MoveAnchor},
    {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToNextLine, QTextCursor::Down, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousLine, QTextCursor::Up, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextLine, QTextCursor::Down, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousLine, QTextCursor::Up, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToStartOfDocument, QTextCursor::Start, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfDocument, QTextCursor::End, QTextCursor::MoveAnchor},
}};

// Kept apart from KeyMoves because event() does not claim these two; a window shortcut on the same
// key goes before the pane.
constexpr std::array<KeyMove, 2> KeySelectionsToEnds = {{
    {QKeySequence::SelectStartOfDocument, QTextCursor::Start, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfDocument, QTextCursor::End, QTextCursor::KeepAnchor},
}};

// Word boundaries of the shown text around a position, within its line of CR LF.
struct WordBounds {
    qsizetype start;
    // Positions in the whole text, rising. The first is start and the last is the end of the
    // stretch searched, so the list is not empty even for an empty line.
    std::vector<std::pair<qsizetype, QTextBoundaryFinder::BoundaryReasons>> boundaries;
};

WordBounds wordBoundsAround(QStringView text, qsizetype position) {
    qsizetype start = std::max<qsizetype>(0, position - WordReach);
    // In "ab\r\ncd ef" with position 5, the break found at 2 moves start to 4, no break follows,
    // and the boundaries come out as 4, 6, 7 and 9.
    const qsizetype lineStart = text.sliced(start, position - start).lastIndexOf(u"\r\n");
    if (lineStart >= 0)
        start += lineStart + 2;
    qsizetype end = std::min(text.size(), position + WordReach);
    const qsizetype lineEnd = text.sliced(position, end - position).indexOf(u"\r\n");
    if (lineEnd >= 0)
        end = position + lineEnd;
    WordBounds bounds{start, {}};
    // Offsets found in the shown text are used as offsets in the real one, which relies on shown()
    // giving one unit for each unit.
    const QString window = shown(text.sliced(start, end - start));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, window);
    finder.toStart();
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        bounds.boundaries.emplace_back(start + at, finder.boundaryReasons());
    return bounds;
}

} // namespace

// rows_ holds references to text_ and advances_, not copies, so both must outlive it and text_ is
// changed in place.
TextPane::TextPane(QWidget* parent)
    : QAbstractScrollArea(parent), TwipsControl(static_cast<QWidget&>(*this)),
      advances_(paneFont(), viewport()), rows_(text_, advances_) {
    installPaneAccessibility();
    setFont(paneFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Text, QColor(0, 0, 255));
    setPalette(colours);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);

    // A bar that came and went would change the viewport's width, and with it the start of nearly
    // every wrapped row.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar's value is the number of the top row, so one step is one row.
    verticalScrollBar()->setSingleStep(1);

    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);

    // Moves are reported with no button held too. Frame, viewport and scroll bar are separate
    // widgets, so each needs tracking; the bar's moves arrive through eventFilter().
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setMouseTracking(true);
    verticalScrollBar()->installEventFilter(this);
}

TextPane::~TextPane() = default;

void TextPane::setText(const QString& text) {
    // Needed just for the update event below, which names the text removed.
    const QString old = QAccessible::isActive() ? text_ : QString();
    text_ = text;
    position_ = anchor_ = 0;
    desiredX_ = -1;
    undo_.clear();
    // Row starts and layouts belong to the old text and must go before a call below asks for a
    // row.
    rows_.invalidate();
    layouts_.clear();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, readable(old), readable(text_));
        QAccessible::updateAccessibility(&changed);
    }
    // Reset before updateScrollBar(), which measures from the bar's value: an old value far down
    // would make it scan the new text to that row.
    verticalScrollBar()->setValue(0);
    updateScrollBar();
    caretMoved();
    viewport()->update();
}

// --- rows -------------------------------------------------------------------

qreal TextPane::rowWidth() const {
    // A 200-pixel viewport leaves 192 for text. The minimum of 1 covers a viewport narrower than
    // its margins.
    return std::max<qreal>(viewport()->width() - 2 * Margin, 1);
}

PaneRows& TextPane::rows() const {
    // Reach rows_ through here, or through a method that does, before using row numbers. A new
    // width moves the breaks, so a number from the old width may name other text and the layouts
    // cached by number are void.
    if (rowWidth() != rows_.width()) {
        rows_.setWidth(rowWidth());
        layouts_.clear();
    }
    return rows_;
}

int TextPane::rowOf(qsizetype position) const {
    rows().ensurePosition(position);
    return rows_.rowOf(position);
}

bool TextPane::hasRow(int row) const {
    rows().ensureRow(row);
    // The scan goes as far as this row needs, so asking about the next row is cheap while asking
    // about a distant one is not.
    return row >= 0 && row < rows_.count();
}

// Where the caret may stand last in a row: before the break when the row wraps.
qsizetype TextPane::lastStopIn(int row) const {
    rows().ensureRow(row);
    // A wrapped row's end is the next row's start, and a caret there counts as on the next row.
    // With rows of plain letters starting at 0 and 80, the first row's last stop is 79, while a
    // row ended by CR LF admits the caret right before the break.
    return rows_.wraps(row) ? previousStop(text_, rows_.start(row + 1)) : rows_.shownEnd(row);
}

// Gives the row as a layout of a single line, which callers read with lineAt(0). The shared
// pointer keeps it alive for its holder when a later call empties the cache.
std::shared_ptr<QTextLayout> TextPane::layoutRow(int row, bool withPreedit) const {
    rows().ensureRow(row);
    // Layouts with preedit text bypass the cache both ways, since the composition changes while
    // the row does not.
    if (!withPreedit) {
        if (const auto known = layouts_.find(row); known != layouts_.end())
            return known->second;
    }
    const qsizetype start = rows_.start(row);
    const qsizetype end = rows_.shownEnd(row);
    auto layout = std::make_shared<QTextLayout>(
        shown(QStringView(text_).sliced(start, end - start)), font(), viewport());
    QTextOption option;
    // rows_ has already chosen the breaks, so the layout must not wrap again, and its tab stops
    // must be those the rows were measured with.
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(GlyphAdvances::TabStop);
    layout->setTextOption(option);
    if (withPreedit) {
        // The offset is the caret's place in this row, so ask for preedit on the caret's row
        // alone.
        layout->setPreeditArea(int(position_ - start), preedit_);
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute& attribute : preeditAttributes_) {
            if (attribute.type != QInputMethodEvent::TextFormat)
                continue;
            // Attribute positions count from the preedit's start: with the caret 5 units into the
            // row, an attribute at 2 formats from 7.
            const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
            if (format.isValid())
                formats.append(
                    {int(position_ - start) + attribute.start, attribute.length, format});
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

qreal TextPane::rowHeight(int row) const {
    return layoutRow(row)->lineAt(0).height();
}

// Rows that fit whole into the viewport, from row down or up; at least one.
int TextPane::rowsFittingFrom(int row, bool upwards) const {
    // The upward count leaves room for both margins. With a viewport of 97 and rows of 18,
    // downwards has 93 and fits 5 rows (90), upwards has 89 and fits 4 (72).
    const qreal room = viewport()->height() - (upwards ? 2 * Margin : Margin);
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
    // A hidden pane has no settled size to measure; viewportEvent() catches up when it is shown.
    if (!isVisible())
        return;
    QScrollBar& bar = *verticalScrollBar();
    const int top = bar.value();
    const int page = rowsFittingFrom(top, false);
    // With 40 rows of which the last 5 fit together, the range ends at 35, so the last row can
    // come to rest at the bottom. While it is an estimate, the range is not let below the present
    // top row, or the view would jump up.
    if (rows().isComplete())
        bar.setRange(0, std::max(0, rows_.count() - rowsFittingFrom(rows_.count() - 1, true)));
    else
        bar.setRange(0, std::max({0, rows_.expectedCount() - page, top}));
    bar.setPageStep(page);
    // A timer of 0 ms fires when no other events wait. timerEvent() scans one step each time and
    // comes back here once the text is complete, which stops the timer.
    if (rows_.isComplete())
        scanning_.stop();
    else if (!scanning_.isActive())
        scanning_.start(0, this);
}

int TextPane::topRow() const {
    const int top = verticalScrollBar()->value();
    // An estimated range can put the bar past the real last row; that row then stands in as the
    // top.
    return hasRow(top) ? top : rows_.count() - 1;
}

// The visible row under viewport y, the last one drawn when y is below them all.
TextPane::Row TextPane::visibleRowAt(qreal y) const {
    int row = topRow();
    // The top margin scrolls away with row 0. paintEvent() and cursorRect() start the same way and
    // must agree with this.
    qreal top = row == 0 ? Margin : 0;
    const int caretRow = rowOf(position_);
    for (;;) {
        // Uses the layout as painted, composed text included, so a click matches what is on the
        // screen.
        auto layout = layoutRow(row, row == caretRow && !preedit_.isEmpty());
        const qreal height = layout->lineAt(0).height();
        // The last test stops the walk at the viewport's bottom, so a pointer dragged far below
        // does not scan and lay out rows out of view.
        if (y < top + height || !hasRow(row + 1) || top + height >= viewport()->height())
            return {std::move(layout), top, row};
        top += height;
        ++row;
    }
}

QRect TextPane::cursorRect(int position) const {
    const int row = rowOf(position);
    const int first = topRow();
    qreal top = first == 0 ? Margin : 0;
    // Out of view, rows count as high as the first one in view: laying out every
    // row between would cost what the pane saves.
    if (row < first) {
        // With row 3 wanted, row 5 on top and rows of 18, the top comes out at -36.
        top -= (first - row) * rowHeight(first);
    } else {
        // Rows in view add their own heights; once the viewport's bottom is passed, the remaining
        // rows are counted at the first one's height.
        int at = first;
        for (; at < row && top < viewport()->height(); ++at)
            top += rowHeight(at);
        top += (row - at) * rowHeight(first);
    }
    const auto layout = layoutRow(row);
    const QTextLine line = layout->lineAt(0);
    const qreal x = Margin + line.cursorToX(int(position - rows_.start(row)));
    return QRectF(x, top, CaretWidth, line.height()).toAlignedRect();
}

int TextPane::positionAt(const QPoint& viewportPoint) const {
    const Row row = visibleRowAt(viewportPoint.y());
    const int index = row.layout->lineAt(0).xToCursor(viewportPoint.x() - Margin);
    const qsizetype start = rows_.start(row.number);
    // A click to the right of a wrapped row would give the next row's start; the minimum keeps the
    // caret on the row clicked, and stopAtOrBefore() then settles it on a valid stop.
    return int(stopAtOrBefore(text_, std::min(start + index, lastStopIn(row.number))));
}

void TextPane::ensureVisible(int position) {
    if (!isVisible())
        return;
    const int row = rowOf(position);
    QScrollBar& bar = *verticalScrollBar();
    // setValue() clamps to the range, which may still end short of this row, so the range is
    // renewed first.
    if (row >= bar.maximum())
        updateScrollBar();
    // Scrolls no further than needed: a row above becomes the top, a row below the bottom. For row
    // 12 with 5 rows fitting, the bar goes to 8 and rows 8 to 12 show.
    if (row < bar.value())
        bar.setValue(row);
    else if (row >= bar.value() + rowsFittingFrom(bar.value(), false))
        bar.setValue(row - rowsFittingFrom(row, true) + 1);
}

// --- painting ---------------------------------------------------------------

void TextPane::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int caretRow = rowOf(position_);
    const qsizetype selectionStart = std::min(position_, anchor_);
    const qsizetype selectionEnd = std::max(position_, anchor_);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    int row = topRow();
    qreal top = row == 0 ? Margin : 0;
    for (; hasRow(row) && top < viewport()->height(); ++row) {
        const bool hasCaret = row == caretRow;
        const auto layout = layoutRow(row, hasCaret && !preedit_.isEmpty());
        const qsizetype start = rows_.start(row);
        QList<QTextLayout::FormatRange> selections;
        // Selected line breaks pass the test but are not drawn, as the length stops at shownEnd().
        // A row of units 10 to 17 ending in CR LF, with 12 to 40 selected, gives offset 2 and
        // length 3.
        if (selectionStart < rows_.end(row) && selectionEnd > start) {
            const qsizetype from = std::max(selectionStart, start) - start;
            const qsizetype to = std::min(selectionEnd, rows_.shownEnd(row)) - start;
            selections.append({int(from), int(to - from), selected});
        }
        const QPointF at(Margin, top);
        layout->draw(&painter, at, selections);
        // During a composition the cursor stays lit and stands inside the composed text; otherwise
        // preeditCursor_ is 0 and blinking decides.
        if (hasCaret && (caretShown_ || !preedit_.isEmpty()))
            layout->drawCursor(&painter, at, int(position_ - start) + preeditCursor_, CaretWidth);
        top += layout->lineAt(0).height();
    }
}

void TextPane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (rowWidth() == rows_.width())
        return;
    const qsizetype topStart =
        rows_.start(std::min(verticalScrollBar()->value(), rows_.count() - 1));
    rows();
    if (!isVisible())
        return;
    updateScrollBar();
    verticalScrollBar()->setValue(rowOf(topStart));
}

void TextPane::scrollContentsBy(int, int) {
    // Scroll distances are in rows here, not pixels, so the old picture cannot be shifted and is
    // painted anew.
    viewport()->update();
}

bool TextPane::viewportEvent(QEvent* event) {
    // Page step and range depend on the viewport's height, and updates asked for while hidden were
    // skipped.
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        updateScrollBar();
    return QAbstractScrollArea::viewportEvent(event);
}

// --- caret and selection ----------------------------------------------------

void TextPane::setCaret(qsizetype position, QTextCursor::MoveMode mode) {
    // Moves the caret to a valid stop, and the anchor with it unless the selection is to grow.
    // desiredX_ is left alone, because Up, Down and page moves need it to survive this call.
    position_ = stopAtOrBefore(text_, position);
    if (mode == QTextCursor::MoveAnchor)
        anchor_ = position_;
    caretMoved();
    ensureCursorVisible();
    viewport()->update();
}

void TextPane::caretMoved() {
    // Restarting shows the caret at once after a move, whatever phase the blinking was in.
    restartBlinking();
    updateMicroFocus();
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent moved(this, int(position_));
    QAccessible::updateAccessibility(&moved);
    QAccessibleTextSelectionEvent selection(this, int(std::min(anchor_, position_)),
                                            int(std::max(anchor_, position_)));
    QAccessible::updateAccessibility(&selection);
}

void TextPane::setSelection(int anchor, int position) {
    // Set before setCaret(), which announces both ends of the selection.
    anchor_ = stopAtOrBefore(text_, anchor);
    setCaret(position, QTextCursor::KeepAnchor);
}

// Leaves the view where it is, as text edits do.
void TextPane::selectAll() {
    // Sets the ends directly, since setCaret() would scroll to the end of the text.
    anchor_ = 0;
    position_ = text_.size();
    desiredX_ = -1;
    caretMoved();
    viewport()->update();
}

QString TextPane::selectedText() const {
    const qsizetype start = std::min(position_, anchor_);
    return text_.sliced(start, std::max(position_, anchor_) - start);
}

qsizetype TextPane::wordStartBefore(qsizetype position) const {
    if (position == 0)
        return 0;
    // Takes the last word start before position: in "ab cd", 4 leads to 3 and 3 leads to 0.
    const WordBounds bounds = wordBoundsAround(text_, position);
    qsizetype found = -1;
    for (const auto& [at, reasons] : bounds.boundaries)
        if (at < position && (reasons & QTextBoundaryFinder::StartOfItem))
            found = at;
    if (found >= 0)
        return found;
    // With no word start before it, the caret goes to the start of the stretch searched. If it
    // stands there already, previousStop() takes it on, which lets it leave the line.
    return bounds.start < position ? bounds.start : previousStop(text_, position);
}

qsizetype TextPane::wordEndAfter(qsizetype position) const {
    if (position >= text_.size())
        return text_.size();
    // Stops at the next word's start, not at this word's end: in "ab cd", 0 leads to 3. From 3 no
    // start follows, so the end of the stretch, 5, is taken.
    const WordBounds bounds = wordBoundsAround(text_, position);
    for (const auto& [at, reasons] : bounds.boundaries)
        if (at > position && (reasons & QTextBoundaryFinder::StartOfItem))
            return at;
    const qsizetype end = bounds.boundaries.back().first;
    // At the end of the line the stretch ends at position itself; a single stop forward then keeps
    // the caret from sticking there.
    return end > position ? end : nextStop(text_, position);
}

// The stretch between word boundaries that holds position.
std::pair<qsizetype, qsizetype> TextPane::wordAt(qsizetype position) const {
    const WordBounds bounds = wordBoundsAround(text_, position);
    qsizetype start = bounds.start;
    // In "ab cd", position 1 gives 0 to 2, and position 2 gives the space, 2 to 3. At the end of
    // the line no boundary follows and the result is empty.
    for (const auto& [at, reasons] : bounds.boundaries) {
        if (at > position)
            return {start, at};
        start = at;
    }
    return {start, position};
}

// The row that many rows away from the caret's, at the caret's x.
qsizetype TextPane::verticalTarget(int rows) {
    // The parameter hides rows(), but rowOf() has by now brought rows_ to the present width.
    const int row = rowOf(position_);
    // Targets beyond either end become the first or last row. From that row itself the caret stays
    // where it is, column included.
    int target = std::max(row + rows, 0);
    if (!hasRow(target))
        target = rows_.count() - 1;
    if (target == row)
        return position_;
    // Negative means no column is remembered. The x of the first vertical move is kept for those
    // that follow, so crossing a short row does not lose the column.
    if (desiredX_ < 0)
        desiredX_ = layoutRow(row)->lineAt(0).cursorToX(int(position_ - rows_.start(row)));
    const int index = layoutRow(target)->lineAt(0).xToCursor(desiredX_);
    return std::min(rows_.start(target) + index, lastStopIn(target));
}

void TextPane::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode) {
    // Sideways moves forget the remembered column; Up and Down put it back before asking for their
    // target.
    const qreal keptX = desiredX_;
    desiredX_ = -1;
    // With 3 to 7 selected, a plain Right goes to 7 and a plain Left to 3, instead of one
    // character on from the caret.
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
        target = collapse ? std::max(position_, anchor_) : nextStop(text_, position_);
        break;
    case QTextCursor::PreviousCharacter:
    case QTextCursor::Left:
        target = collapse ? std::min(position_, anchor_) : previousStop(text_, position_);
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
    // The bar moves by the same number of rows as the caret, which so keeps its height in the
    // view. setCaret() comes last and scrolls again just where the ends of the text prevented
    // that.
    const qsizetype target = verticalTarget(rows);
    bar.setValue(bar.value() + rows);
    setCaret(target, mode);
}

// --- editing ----------------------------------------------------------------

void TextPane::apply(const PaneEdit& edit) {
    text_.replace(edit.position, edit.removed.size(), edit.inserted);
    // update() reads the changed text, so it must follow the replacement and be given the lengths
    // of both parts.
    rows().update(edit.position, edit.removed.size(), edit.inserted.size());
    // One edit can renumber the rows after it, so layouts kept by row number cannot be reused.
    layouts_.clear();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, int(edit.position), readable(edit.removed),
                                           readable(edit.inserted));
        QAccessible::updateAccessibility(&changed);
    }
    // The caret ends after what was inserted; for an undone deletion, that is after the restored
    // text.
    position_ = anchor_ = edit.position + edit.inserted.size();
    desiredX_ = -1;
    // The range must take in new rows before setCaret() scrolls, or text added at the end could
    // lie beyond the bar's reach.
    updateScrollBar();
    setCaret(position_, QTextCursor::MoveAnchor);
}

void TextPane::replace(qsizetype start, qsizetype end, const QString& text, PaneUndo::Kind kind) {
    const PaneEdit edit{start, text_.sliced(start, end - start), text};
    // Recording an empty edit would add a step that does nothing and discard the steps still open
    // to redo.
    if (edit.removed.isEmpty() && edit.inserted.isEmpty())
        return;
    undo_.record(edit, kind);
    apply(edit);
}

void TextPane::insertWithinLimit(const QString& text) {
    const qsizetype start = std::min(position_, anchor_);
    const qsizetype end = std::max(position_, anchor_);
    // The selection about to go counts as free room: 2 units below MaxLength with 3 selected
    // leaves room for 5. If nothing fits, the selection stays as it was.
    const QString fitting = fittingPart(text, MaxLength - text_.size() + (end - start));
    if (!fitting.isEmpty())
        replace(start, end, fitting, PaneUndo::Kind::Other);
}

void TextPane::insertPlainText(const QString& text) {
    // Takes the text whole; fitting it to MaxLength is up to the caller here.
    replace(std::min(position_, anchor_), std::max(position_, anchor_), text,
            PaneUndo::Kind::Other);
}

void TextPane::replaceRange(int start, int end, const QString& text) {
    // The ends may come in either order and are moved back to valid stops. Even if none of the
    // text fits, the range itself is removed.
    const qsizetype from = stopAtOrBefore(text_, std::min(start, end));
    const qsizetype to = stopAtOrBefore(text_, std::max(start, end));
    replace(from, to, fittingPart(text, MaxLength - text_.size() + (to - from)),
            PaneUndo::Kind::Other);
}

void TextPane::deleteBy(QTextCursor::MoveOperation operation, PaneUndo::Kind kind) {
    // A selection is deleted as it stands, whatever the operation. Without one, the anchor is
    // moved to the far end of what should go, which makes it a selection.
    if (position_ == anchor_) {
        const qsizetype kept = position_;
        if (operation == QTextCursor::PreviousCharacter)
            anchor_ = previousStop(text_, position_);
        else if (operation == QTextCursor::NextCharacter)
            anchor_ = nextStop(text_, position_);
        else if (operation == QTextCursor::PreviousWord)
            anchor_ = wordStartBefore(position_);
        else
            anchor_ = wordEndAfter(position_);
        position_ = kept;
    }
    replace(std::min(position_, anchor_), std::max(position_, anchor_), QString(), kind);
}

void TextPane::undo() {
    if (!undo_.canUndo())
        return;
    // Goes around replace(), which would record the reversal as a new edit and drop the steps open
    // to redo.
    apply(undo_.undo());
}

void TextPane::redo() {
    if (!undo_.canRedo())
        return;
    apply(undo_.redo());
}

// --- clipboard --------------------------------------------------------------

QMimeData* TextPane::createMimeDataFromSelection() const {
    const QString text = selectedText();
    auto* data = new QMimeData;
    // Plain text serves other programs; the exact units let pastedText() restore the selection as
    // it was.
    data->setText(text);
    data->setData(ExactTextMimeType, utf16Bytes(text));
    return data;
}

void TextPane::copy() const {
    if (position_ != anchor_)
        QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void TextPane::cut() {
    if (position_ == anchor_)
        return;
    // Copied first, as replace() takes the selected text away.
    copy();
    replace(std::min(position_, anchor_), std::max(position_, anchor_), QString(),
            PaneUndo::Kind::Other);
}

void TextPane::paste() {
    // The clipboard may have no data to offer, in which case mimeData() is null.
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        insertWithinLimit(pastedText(*data));
}

QMenu* TextPane::createStandardContextMenu() {
    auto* menu = new QMenu(this);
    const bool selected = position_ != anchor_;
    const auto add = [&](const char* text, QKeySequence::StandardKey key, const char* name,
                         bool enabled, auto slot) {
        // The context is that of Qt's own text control, so Qt's translations apply as long as
        // these strings match its own letter for letter.
        QString label = QCoreApplication::translate("QWidgetTextControl", text);
        const QKeySequence shortcut(key);
        // Text after a tab is shown in the shortcut column; it does not make the action answer to
        // the key.
        if (!shortcut.isEmpty())
            label += u'\t' + shortcut.toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(QIcon::fromTheme(QString::fromLatin1(name)), label);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    add("&Undo", QKeySequence::Undo, "edit-undo", undo_.canUndo(), &TextPane::undo);
    add("&Redo", QKeySequence::Redo, "edit-redo", undo_.canRedo(), &TextPane::redo);
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, "edit-cut", selected, &TextPane::cut);
    add("&Copy", QKeySequence::Copy, "edit-copy", selected, &TextPane::copy);
    add("&Paste", QKeySequence::Paste, "edit-paste", clipboard && clipboard->hasText(),
        &TextPane::paste);
    // Enabled with a selection, when deleteBy() does not look at the direction given.
    add("Delete", QKeySequence::UnknownKey, "edit-delete", selected,
        [this] { deleteBy(QTextCursor::NextCharacter, PaneUndo::Kind::Other); });
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, "select-all", !text_.isEmpty(),
        &TextPane::selectAll);
    return menu;
}

void TextPane::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // popup() returns at once, so the menu deletes itself on closing; otherwise they would pile up
    // as children of the pane.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// --- keys -------------------------------------------------------------------

bool TextPane::moveByKey(const QKeyEvent& event) {
    // The first match wins, and true tells keyPressEvent() that the key is used up, even if the
    // caret could not move.
    for (const KeyMove& move : KeyMoves) {
        if (event.matches(move.key)) {
            moveCursor(move.operation, move.mode);
            return true;
        }
    }
    for (const KeyMove& move : KeySelectionsToEnds) {
        if (event.matches(move.key)) {
            moveCursor(move.operation, move.mode);
            return true;
        }
    }
    if (event.matches(QKeySequence::MoveToNextPage) ||
        event.matches(QKeySequence::MoveToPreviousPage) ||
        event.matches(QKeySequence::SelectNextPage) ||
        event.matches(QKeySequence::SelectPreviousPage)) {
        movePage(event.matches(QKeySequence::MoveToNextPage) ||
                     event.matches(QKeySequence::SelectNextPage),
                 event.matches(QKeySequence::SelectNextPage) ||
                         event.matches(QKeySequence::SelectPreviousPage)
                     ? QTextCursor::KeepAnchor
                     : QTextCursor::MoveAnchor);
        return true;
    }
    if (event.matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    return false;
}

bool TextPane::editByKey(const QKeyEvent& event) {
    // Word deletions are asked for before the plain Backspace test, which admits no modifier but
    // Shift. Single deletions carry their own undo kind so that a run of them can merge.
    if (event.matches(QKeySequence::Copy))
        copy();
    else if (event.matches(QKeySequence::Cut))
        cut();
    else if (event.matches(QKeySequence::Paste))
        paste();
    else if (event.matches(QKeySequence::Undo))
        undo();
    else if (event.matches(QKeySequence::Redo))
        redo();
    else if (event.matches(QKeySequence::DeleteStartOfWord))
        deleteBy(QTextCursor::PreviousWord, PaneUndo::Kind::Other);
    else if (event.matches(QKeySequence::DeleteEndOfWord))
        deleteBy(QTextCursor::NextWord, PaneUndo::Kind::Other);
    else if (event.matches(QKeySequence::Delete))
        deleteBy(QTextCursor::NextCharacter, PaneUndo::Kind::Delete);
    else if (event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier))
        deleteBy(QTextCursor::PreviousCharacter, PaneUndo::Kind::Backspace);
    else
        return false;
    return true;
}

void TextPane::keyPressEvent(QKeyEvent* event) {
    // Typed text is tried last, after moves and commands. A key that is none of these is ignored,
    // which passes it on to the parent widget.
    if (isEnter(*event))
        insertWithinLimit(QStringLiteral("\r\n"));
    else if (!moveByKey(*event) && !editByKey(*event)) {
        if (!isTypedText(*event)) {
            event->ignore();
            return;
        }
        insertWithinLimit(event->text());
    }
    event->accept();
}

void TextPane::inputMethodEvent(QInputMethodEvent* event) {
    if (event->replacementLength() > 0) {
        // The start is counted from the caret: at 10, a start of -3 and a length of 2 select 7 to
        // 9. Clamping keeps both ends inside the text.
        const qsizetype start =
            std::clamp<qsizetype>(position_ + event->replacementStart(), 0, text_.size());
        setSelection(int(start), int(std::min(start + event->replacementLength(), text_.size())));
    }
    // The commit string overwrites the range just selected; without one, that range is simply
    // deleted.
    if (!event->commitString().isEmpty())
        insertWithinLimit(event->commitString());
    else if (event->replacementLength() > 0)
        replace(std::min(position_, anchor_), std::max(position_, anchor_), QString(),
                PaneUndo::Kind::Other);
    // Composed text is kept out of text_, the rows and the undo history until committed;
    // layoutRow() merely draws it in.
    preedit_ = event->preeditString();
    preeditAttributes_ = event->attributes();
    preeditCursor_ = int(preedit_.size());
    for (const QInputMethodEvent::Attribute& attribute : preeditAttributes_)
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor_ = attribute.start;
    // paintEvent() adds this to the caret's place, so it must be 0 when nothing is being composed.
    if (preedit_.isEmpty())
        preeditCursor_ = 0;
    viewport()->update();
    updateMicroFocus();
    event->accept();
}

QVariant TextPane::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The surrounding text is the caret's line of CR LF, or a stretch of it.
    const qsizetype from = std::max<qsizetype>(0, position_ - WordReach);
    // In "ab\r\ncd" with the caret at 5, the stretch starts at 4 and the cursor position reported
    // is 1.
    const qsizetype lineStart =
        QStringView(text_).sliced(from, position_ - from).lastIndexOf(u"\r\n");
    const qsizetype start = lineStart >= 0 ? from + lineStart + 2 : from;
    const qsizetype to = std::min(text_.size(), position_ + WordReach);
    const qsizetype lineEnd = QStringView(text_).sliced(position_, to - position_).indexOf(u"\r\n");
    const qsizetype end = lineEnd >= 0 ? position_ + lineEnd : to;
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect(int(position_));
    case Qt::ImAnchorRectangle:
        return cursorRect(int(anchor_));
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(position_ - start);
    case Qt::ImAnchorPosition:
        // The anchor may lie on another line; it is then reported at the nearer end of the
        // stretch.
        return int(std::clamp(anchor_, start, end) - start);
    case Qt::ImAbsolutePosition:
        return int(position_);
    case Qt::ImSurroundingText:
        return text_.sliced(start, end - start);
    case Qt::ImTextBeforeCursor:
        return text_.sliced(start, position_ - start);
    case Qt::ImTextAfterCursor:
        return text_.sliced(position_, end - position_);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImMaximumTextLength:
        return MaxLength;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImReadOnly:
        return false;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- mouse ------------------------------------------------------------------

// A press on the selection would start a drag that moves the text out of the
// pane; a press always places the caret instead.
void TextPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A fresh press ends selection by words and starts a new column for vertical moves.
    selectingWords_ = false;
    desiredX_ = -1;
    setCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier
                                                          ? QTextCursor::KeepAnchor
                                                          : QTextCursor::MoveAnchor);
    event->accept();
}

void TextPane::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    std::tie(wordAnchorStart_, wordAnchorEnd_) = wordAt(positionAt(event->position().toPoint()));
    // Moves with the button held now extend by words, until the release or the next single press.
    selectingWords_ = true;
    anchor_ = wordAnchorStart_;
    setCaret(wordAnchorEnd_, QTextCursor::KeepAnchor);
    event->accept();
}

void TextPane::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        const qsizetype at = positionAt(event->position().toPoint());
        const auto [start, end] = wordAt(at);
        // With the word 10 to 14 double-clicked, a pointer over a word starting at 5 selects from
        // 14 back to 5, and one over 20 to 23 selects 10 to 23. The first word so stays selected
        // in both directions.
        if (!selectingWords_) {
            setCaret(at, QTextCursor::KeepAnchor);
        } else if (start < wordAnchorStart_) {
            anchor_ = wordAnchorEnd_;
            setCaret(start, QTextCursor::KeepAnchor);
        } else {
            anchor_ = wordAnchorStart_;
            setCaret(std::max(wordAnchorEnd_, end), QTextCursor::KeepAnchor);
        }
    }
    reportMouseMove(*event);
    event->accept();
}

void TextPane::mouseReleaseEvent(QMouseEvent* event) {
    selectingWords_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Fills the selection clipboard, pasted with the middle button on X11; other platforms may not
    // support it.
    if (event->button() == Qt::LeftButton && position_ != anchor_ && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
    event->accept();
}

void TextPane::reportMouseMove(const QMouseEvent& event) {
    // Moves come from the viewport, the frame and the scroll bar, each with its own origin. Going
    // through the global position puts them all in viewport coordinates.
    const QPoint at = viewport()->mapFromGlobal(event.globalPosition().toPoint());
    const float perPixel = twipsPerPixel(*this);
    emit mouseMoved(mouseButtonState(event.buttons()), shiftState(event.modifiers()),
                    float(at.x()) * perPixel, float(at.y()) * perPixel);
}

// --- focus, caret blinking, events ------------------------------------------

void TextPane::restartBlinking() {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    caretShown_ = hasFocus();
    // The flash time covers one on and one off phase: 1000 ms gives a change every 500 ms. Zero or
    // less means a caret that stays lit.
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
    viewport()->update();
}

void TextPane::timerEvent(QTimerEvent* event) {
    if (event->timerId() == scanning_.timerId()) {
        // Returns true once the text is complete; updateScrollBar() then replaces the estimate
        // with the counted range and stops this timer.
        if (rows().scanOn(ScanStep))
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

void TextPane::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // The focus has left by now, so this hides the caret and stops its timer.
    restartBlinking();
}

// Moves over the frame around the viewport; keys the pane handles itself are
// kept from the window's shortcuts.
bool TextPane::event(QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        reportMouseMove(static_cast<QMouseEvent&>(*event));
        event->accept();
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        const auto& key = static_cast<QKeyEvent&>(*event);
        // Accepting the override makes Qt deliver the key as an ordinary press instead of
        // triggering a shortcut bound to it.
        if (isEnter(key) || isTypedText(key) || key.key() == Qt::Key_Backspace ||
            key.matches(QKeySequence::Copy) || key.matches(QKeySequence::Cut) ||
            key.matches(QKeySequence::Paste) || key.matches(QKeySequence::Undo) ||
            key.matches(QKeySequence::Redo) || key.matches(QKeySequence::Delete) ||
            key.matches(QKeySequence::SelectAll) ||
            std::any_of(KeyMoves.begin(), KeyMoves.end(),
                        [&](const KeyMove& move) { return key.matches(move.key); })) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TextPane::eventFilter(QObject* watched, QEvent* event) {
    // Reports the move without consuming it, so the scroll bar still handles it.
    if (watched == verticalScrollBar() && event->type() == QEvent::MouseMove)
        reportMouseMove(static_cast<QMouseEvent&>(*event));
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace forms
