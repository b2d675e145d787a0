// Placing the caret and selecting with the mouse, and the mouse moves the form
// hears of, over the viewport, the frame and the scroll bar.
#include "forms/text_pane.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <algorithm>
#include <tuple>

namespace forms {

// A press on the selection would start a drag that moves the text out of the
// pane; a press always places the caret instead.
void TextPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    selectingWords_ = false;
    // Dropped here since the caret is being placed afresh.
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
    // The word first hit stays the fixed core of the selection; mouseMoveEvent grows it from these
    // two ends until a press or release clears selectingWords_.
    std::tie(wordAnchorStart_, wordAnchorEnd_) = wordAt(positionAt(event->position().toPoint()));
    selectingWords_ = true;
    anchor_ = wordAnchorStart_;
    setCaret(wordAnchorEnd_, QTextCursor::KeepAnchor);
    event->accept();
}

void TextPane::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports no button of its own, so the held ones are asked for.
    if (event->buttons() & Qt::LeftButton) {
        const qsizetype at = positionAt(event->position().toPoint());
        const auto [start, end] = wordAt(at);
        if (!selectingWords_) {
            setCaret(at, QTextCursor::KeepAnchor);
        } else if (start < wordAnchorStart_) {
            // The anchor flips to the far end so the first word stays selected. With that word at
            // 10 to 15, moving back onto a word at 4 to 8 selects from 15 down to 4.
            anchor_ = wordAnchorEnd_;
            setCaret(start, QTextCursor::KeepAnchor);
        } else {
            anchor_ = wordAnchorStart_;
            // Never ends short of the first word: from 10 to 15, a word at 20 to 26 gives 10 to
            // 26.
            setCaret(std::max(wordAnchorEnd_, end), QTextCursor::KeepAnchor);
        }
    }
    reportMouseMove(*event);
    event->accept();
}

void TextPane::mouseReleaseEvent(QMouseEvent* event) {
    selectingWords_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty selection leaves the previous selection clipboard alone; setMimeData takes
    // ownership of the new data.
    if (event->button() == Qt::LeftButton && position_ != anchor_ && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
    event->accept();
}

void TextPane::reportMouseMove(const QMouseEvent& event) {
    // Goes through global coordinates because the event may belong to the scroll bar, whose local
    // origin differs; the result can lie outside the viewport.
    const QPoint at = viewport()->mapFromGlobal(event.globalPosition().toPoint());
    const float perPixel = twipsPerPixel(*this);
    emit mouseMoved(mouseButtonState(event.buttons()), shiftState(event.modifiers()),
                    float(at.x()) * perPixel, float(at.y()) * perPixel);
}

bool TextPane::eventFilter(QObject* watched, QEvent* event) {
    // Only observes: the event still goes on to the base class.
    if (watched == verticalScrollBar() && event->type() == QEvent::MouseMove)
        reportMouseMove(static_cast<QMouseEvent&>(*event));
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace forms
