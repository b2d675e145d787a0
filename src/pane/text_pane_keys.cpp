// Keys the pane moves or edits by, and those it keeps from the window's shortcuts.
#include "pane/text_pane.h"

#include <algorithm>
#include <array>

namespace pane {

namespace {

// What a text control would insert for a key press.
bool isTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    // Presses of modifiers alone, among others, carry no text.
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    // Tested before the modifiers, so that a format character such as a joiner is accepted even
    // when typed with Ctrl+Shift.
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Compares the whole set of modifiers, so Ctrl with Alt, which some layouts use to type
    // characters, passes.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    // Control characters, such as the one Escape carries, are refused here. isPrint() says no to
    // private use and to a lone surrogate, so those are let in by name, a surrogate only as a
    // whole pair.
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

// Both kinds of break count alike, as the pane's text knows only CR LF.
bool isEnter(const QKeyEvent& event) {
    return event.matches(QKeySequence::InsertParagraphSeparator) ||
           event.matches(QKeySequence::InsertLineSeparator);
}

// Ties a standard key, whose actual bindings depend on the platform, to the arguments of
// moveCursor().
struct KeyMove {
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation operation;
    QTextCursor::MoveMode mode;
};

// Serves twice: moveByKey() moves by it and event() keeps its keys from the window's shortcuts, so
// a row added here does both. The count in the type has to grow with it.
constexpr std::array<KeyMove, 18> keyMoves = {{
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

// Apart from keyMoves because event() does not look here: a window's shortcut on one of these keys
// goes first, and the pane gets the key only when there is none.
constexpr std::array<KeyMove, 2> keySelectionsToEnds = {{
    {QKeySequence::SelectStartOfDocument, QTextCursor::Start, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfDocument, QTextCursor::End, QTextCursor::KeepAnchor},
}};

} // namespace

// True means the key was one of these, even if the caret could go no further; keyPressEvent() then
// does not try it as an edit or as text.
bool TextPane::moveByKey(const QKeyEvent& event) {
    for (const KeyMove& move : keyMoves) {
        if (event.matches(move.key)) {
            moveCursor(move.operation, move.mode);
            return true;
        }
    }
    for (const KeyMove& move : keySelectionsToEnds) {
        if (event.matches(move.key)) {
            moveCursor(move.operation, move.mode);
            return true;
        }
    }
    // Pages are not in the tables, as they scroll the view along with the caret through
    // movePage().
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

// Returns true for a key it knows even when there was nothing to do, such as a copy with no
// selection, so that the key does not go on to the parent.
bool TextPane::editByKey(const QKeyEvent& event) {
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
        deleteBy(QTextCursor::PreviousWord, PaneUndo::Kind::other);
    else if (event.matches(QKeySequence::DeleteEndOfWord))
        deleteBy(QTextCursor::NextWord, PaneUndo::Kind::other);
    else if (event.matches(QKeySequence::DeleteEndOfLine))
        deleteToLineEnd();
    else if (event.matches(QKeySequence::Delete))
        deleteBy(QTextCursor::NextCharacter, PaneUndo::Kind::deleteKey);
    else if (event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier))
        deleteBy(QTextCursor::PreviousCharacter, PaneUndo::Kind::backspace);
    else
        return false;
    return true;
}

// A selection made by keys is offered as the primary selection, as one made with
// the mouse is.
void TextPane::keyPressEvent(QKeyEvent* event) {
    // Enter has to be caught first: the text it carries is a control character, which
    // isTypedText() refuses, and the break must go in as CR LF.
    if (isEnter(*event)) {
        insertWithinLimit(QStringLiteral("\r\n"));
    } else if (moveByKey(*event)) {
        // Runs after plain moves too, where nothing is selected and the call does nothing.
        offerPrimarySelection();
    } else if (!editByKey(*event)) {
        if (!isTypedText(*event)) {
            // Left to the parent widget, as with Escape or Tab.
            event->ignore();
            return;
        }
        // The time goes along with typing alone; the other edits made by keys leave it at 0.
        insertWithinLimit(event->text(), PaneUndo::Kind::typing, event->timestamp());
    }
    event->accept();
}

// Moves over the frame around the viewport; keys the pane handles itself are
// kept from the window's shortcuts.
bool TextPane::event(QEvent* event) {
    // The base class passes the viewport's events to viewportEvent(), so the moves seen here are
    // those over the pane itself.
    if (event->type() == QEvent::MouseMove) {
        reportMouseMove(static_cast<QMouseEvent&>(*event));
        event->accept();
        return true;
    }
    // Qt asks this before it tries shortcuts; accepting makes the key arrive as an ordinary key
    // press. Without it a window's shortcut on a single letter, or on Ctrl+C, would take the key
    // from the pane.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto& key = static_cast<QKeyEvent&>(*event);
        // Page keys and deletions by word are not listed, so a window's shortcut on them wins;
        // with none, keyPressEvent() still handles them.
        if (isEnter(key) || isTypedText(key) || key.key() == Qt::Key_Backspace ||
            key.matches(QKeySequence::Copy) || key.matches(QKeySequence::Cut) ||
            key.matches(QKeySequence::Paste) || key.matches(QKeySequence::Undo) ||
            key.matches(QKeySequence::Redo) || key.matches(QKeySequence::Delete) ||
            key.matches(QKeySequence::SelectAll) || key.matches(QKeySequence::DeleteEndOfLine) ||
            std::any_of(keyMoves.begin(), keyMoves.end(),
                        [&](const KeyMove& move) { return key.matches(move.key); })) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

} // namespace pane
