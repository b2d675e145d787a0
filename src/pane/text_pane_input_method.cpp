// Composing text through an input method: its preedit, commits and what it may
// ask of the text around the caret.
#include "pane/exact_text.h"
#include "pane/text_pane.h"
#include "pane/text_pane_metrics.h"

#include <algorithm>

namespace pane {

using namespace metrics;

// Keeps the order an input method expects: the replaced range goes first, then the commit is
// inserted, and only then does the new preedit stand at the caret.
void TextPane::inputMethodEvent(QInputMethodEvent* event) {
    if (event->replacementLength() > 0) {
        // The start is relative to the caret and may be negative: with the caret at 10, start -3
        // and length 3 select 7 to 10. Both ends are held within the text.
        const qsizetype start =
            std::clamp<qsizetype>(position_ + event->replacementStart(), 0, text_.size());
        setSelection(int(start), int(std::min(start + event->replacementLength(), text_.size())));
    }
    if (!event->commitString().isEmpty()) {
        // A replacement without a commit is a plain deletion.
        insertWithinLimit(event->commitString(), PaneUndo::Kind::typing);
    } else if (event->replacementLength() > 0) {
        replace(std::min(position_, anchor_), std::max(position_, anchor_), QString(),
                PaneUndo::Kind::other);
    }
    // Kept out of text_; layoutRow() only lays it into the caret's row for showing.
    preedit_ = event->preeditString();
    preeditAttributes_ = event->attributes();
    // The caret stands after the preedit unless a Cursor attribute places it.
    preeditCursor_ = int(preedit_.size());
    for (const QInputMethodEvent::Attribute& attribute : preeditAttributes_) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor_ = attribute.start;
    }
    if (preedit_.isEmpty())
        preeditCursor_ = 0;
    viewport()->update();
    updateMicroFocus();
    event->accept();
}

QVariant TextPane::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The surrounding text is the caret's line of CR LF, or a stretch of it.
    const auto [start, end] = exact_text::lineAround(text_, position_, wordReach);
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
        // Counted from the start of the surrounding text, as the input method sees it: in a
        // stretch from 100 to 140 a caret at 112 is 12.
        return int(position_ - start);
    case Qt::ImAnchorPosition:
        // The anchor may lie in another line, so it is held to the stretch: from 100 to 140 an
        // anchor at 50 gives 0 and one at 200 gives 40.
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
        return maxLength;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImReadOnly:
        return false;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace pane
