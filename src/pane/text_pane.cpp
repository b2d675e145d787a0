// The pane's text as the program sets it and as edits change it: the limit on
// typing, undo and the notices to screen readers.
#include "pane/text_pane.h"

#include "pane/beep.h"
#include "pane/exact_text.h"
#include "pane/pane_accessible.h"

#include <QAccessible>
#include <QScrollBar>
#include <algorithm>

namespace pane {

using namespace exact_text;

namespace {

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

} // namespace

// rows_ keeps references to text_ and advances_. The advances are measured in the same font that
// setFont gives the pane, so rows break where the drawn characters end.
TextPane::TextPane(QWidget* parent)
    : QAbstractScrollArea(parent), advances_(paneFont(), viewport()), rows_(text_, advances_) {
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

    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);

    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);

    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setMouseTracking(true);
    verticalScrollBar()->installEventFilter(this);
}

TextPane::~TextPane() = default;

void TextPane::setText(const QString& text) {
    // The old text is kept just when an accessibility client is there to be told of it.
    const QString old = QAccessible::isActive() ? text_ : QString();
    text_ = text;
    fileEncoding_ = platform::FileEncoding::codePage;
    position_ = anchor_ = 0;
    desiredX_ = -1;
    // Recorded steps hold positions in the old text, so they go with it. The rows are invalidated
    // after text_ is assigned, because the break table is sized from the new length.
    undo_.clear();
    rows_.invalidate();
    layouts_.clear();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, readable(old), readable(text_));
        QAccessible::updateAccessibility(&changed);
    }
    verticalScrollBar()->setValue(0);
    updateScrollBar();
    caretMoved();
    viewport()->update();
}

void TextPane::apply(const PaneEdit& edit) {
    // At the present width while the rows still describe the text they were made of.
    PaneRows& known = rows();
    // Everything below reads the changed text, and known.update relies on it having changed
    // already.
    text_.replace(edit.position, edit.removed.size(), edit.inserted);
    if (text_.isEmpty())
        fileEncoding_ = platform::FileEncoding::codePage;
    const RowChange change = known.update(edit.position, edit.removed.size(), edit.inserted.size());
    keepLayoutsBeside(change);
    // Carries a position across the edit: with 4 units at 10 replaced by 1, 20 becomes 17, 12
    // falls back to 10 and 8 stays.
    const auto throughEdit = [&](qsizetype position) {
        return position >= edit.position + edit.removed.size()
                   ? position + edit.inserted.size() - edit.removed.size()
                   : std::min(position, edit.position);
    };
    paintedPosition_ = throughEdit(paintedPosition_);
    paintedAnchor_ = throughEdit(paintedAnchor_);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, int(edit.position), readable(edit.removed),
                                           readable(edit.inserted));
        QAccessible::updateAccessibility(&changed);
    }
    // The caret goes behind the inserted text, or back to the nearest stop if the edit left that
    // place inside a CR LF or surrogate pair.
    position_ = anchor_ = stopAtOrBefore(text_, edit.position + edit.inserted.size());
    desiredX_ = -1;
    updateScrollBar();
    // Rows below keep their place only if as many were laid as gave way; otherwise no last row is
    // given.
    const bool rowsMoved = !change.restKept || change.inserted != change.removed;
    updateRows(change.first, rowsMoved ? -1 : change.first + change.inserted - 1);
    // Not setCaret: the caret follows the edit, which must not end a run of typing.
    caretMoved();
    ensureCursorVisible();
    updateSelectionChange();
}

void TextPane::replace(qsizetype start, qsizetype end, const QString& text, PaneUndo::Kind kind,
                       quint64 time) {
    // The removed text is copied before apply changes text_, so that undo can put it back.
    const PaneEdit edit{start, text_.sliced(start, end - start), text};
    // An edit that changes nothing must not reach record, which would drop the steps still open to
    // redo.
    if (edit.removed.isEmpty() && edit.inserted.isEmpty())
        return;
    undo_.record(edit, kind, time);
    apply(edit);
}

void TextPane::insertWithinLimit(const QString& text, PaneUndo::Kind kind, quint64 time) {
    const qsizetype start = std::min(position_, anchor_);
    const qsizetype end = std::max(position_, anchor_);
    // The selection is about to go, so its length counts as room: with 5 units free and 3
    // selected, 8 fit. What does not fit is cut off with a beep.
    const QString fitting = fittingPart(text, maxLength - text_.size() + (end - start));
    if (fitting.size() < text.size())
        beep();
    // With nothing to insert the selection is left standing, not deleted.
    if (fitting.isEmpty())
        ensureCursorVisible();
    else
        replace(start, end, fitting, kind, time);
}

// Unlike insertWithinLimit, this neither shortens the text nor beeps, and it forms an undo step of
// its own.
void TextPane::insertPlainText(const QString& text) {
    replace(std::min(position_, anchor_), std::max(position_, anchor_), text,
            PaneUndo::Kind::other);
}

// Start and end may come in either order and are moved back to caret stops, so no pair is split.
// Line ends are converted before the text is cut to the room left, since a lone LF grows to two
// units.
void TextPane::replaceRange(int start, int end, const QString& text) {
    const qsizetype from = stopAtOrBefore(text_, std::min(start, end));
    const qsizetype to = stopAtOrBefore(text_, std::max(start, end));
    replace(from, to, fittingPart(withCrLfLineEnds(text), maxLength - text_.size() + (to - from)),
            PaneUndo::Kind::other);
}

// A selection is deleted as it is; without one, the anchor is moved to mark what goes. Backwards
// it goes one caret stop, forwards a whole cluster, so Backspace can take an accent off a letter
// where Delete takes both.
void TextPane::deleteBy(QTextCursor::MoveOperation operation, PaneUndo::Kind kind) {
    if (position_ == anchor_) {
        const qsizetype kept = position_;
        if (operation == QTextCursor::PreviousCharacter)
            anchor_ = previousStop(text_, position_);
        else if (operation == QTextCursor::NextCharacter)
            anchor_ = nextCluster(text_, position_);
        else if (operation == QTextCursor::PreviousWord)
            anchor_ = wordStartBefore(position_);
        else
            anchor_ = wordEndAfter(position_);
        position_ = kept;
    }
    replace(std::min(position_, anchor_), std::max(position_, anchor_), QString(), kind);
}

// From the caret to the end of its line of CR LF, as text fields take Ctrl+K;
// a selection goes with it.
void TextPane::deleteToLineEnd() {
    const qsizetype end = lineAt(position_).second;
    replace(std::min(anchor_, end), std::max(anchor_, end), QString(), PaneUndo::Kind::other);
}

void TextPane::undo() {
    if (!undo_.canUndo())
        return;
    // Goes straight to apply, not through replace, which would record the undoing as a new edit
    // and drop the steps left to redo.
    apply(undo_.undo());
}

void TextPane::redo() {
    if (!undo_.canRedo())
        return;
    apply(undo_.redo());
}

} // namespace pane
