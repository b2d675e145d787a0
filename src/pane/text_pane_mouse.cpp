// Placing the caret and selecting with the mouse by characters, words or lines,
// scrolling on while a selection is dragged past the view, pasting the primary
// selection with the middle button, and reporting the mouse's moves over the
// viewport, the frame and the scroll bar.
#include "pane/text_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <tuple>

namespace pane {

namespace {

// Pixels the point lies above or below the view, 0 within it.
int pixelsOutside(const QPoint& point, const QWidget& view) {
    return std::max({0, -point.y(), point.y() - view.height() + 1});
}

// How long a drag scroll waits between rows: the farther past the view, the faster.
int dragScrollInterval(int pixelsOutside) {
    const int distance = std::max(pixelsOutside, 7);
    return 4900 / (distance * distance);
}

} // namespace

// A press on the selection would start a drag that moves the text out of the
// pane; a press always places the caret instead. The middle button pastes on
// its release.
void TextPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    desiredX_ = -1;
    const QPoint at = event->position().toPoint();
    const bool thirdClick =
        awaitingThirdClick_ &&
        event->timestamp() - doubleClickTime_ <
            quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
        (at - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance();
    awaitingThirdClick_ = false;
    if (thirdClick) {
        selectUnitAt(at, SelectionUnit::line);
    } else {
        selectingBy_ = SelectionUnit::character;
        setCaret(positionAt(at), event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                                        : QTextCursor::MoveAnchor);
    }
    event->accept();
}

void TextPane::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    doubleClickPoint_ = event->position().toPoint();
    doubleClickTime_ = event->timestamp();
    awaitingThirdClick_ = true;
    selectUnitAt(doubleClickPoint_, SelectionUnit::word);
    event->accept();
}

// The word or line at the point, where a drag by that unit starts.
void TextPane::selectUnitAt(const QPoint& viewportPoint, SelectionUnit unit) {
    selectingBy_ = unit;
    std::tie(unitAnchorStart_, unitAnchorEnd_) = unitAt(positionAt(viewportPoint));
    anchor_ = unitAnchorStart_;
    setCaret(unitAnchorEnd_, QTextCursor::KeepAnchor);
}

// By words or lines the selection keeps the unit it started on whole.
void TextPane::selectWithMouse(const QPoint& viewportPoint) {
    const qsizetype at = positionAt(viewportPoint);
    const auto [start, end] = unitAt(at);
    if (selectingBy_ == SelectionUnit::character) {
        setCaret(at, QTextCursor::KeepAnchor);
    } else if (start < unitAnchorStart_) {
        anchor_ = unitAnchorEnd_;
        setCaret(start, QTextCursor::KeepAnchor);
    } else {
        anchor_ = unitAnchorStart_;
        setCaret(std::max(unitAnchorEnd_, end), QTextCursor::KeepAnchor);
    }
}

void TextPane::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        dragPoint_ = event->position().toPoint();
        selectWithMouse(dragPoint_);
        const int outside = pixelsOutside(dragPoint_, *viewport());
        if (outside == 0)
            dragScrolling_.stop();
        else if (!dragScrolling_.isActive())
            dragScrolling_.start(dragScrollInterval(outside), this);
    }
    reportMouseMove(*event);
    event->accept();
}

void TextPane::scrollWhileDragging() {
    verticalScrollBar()->triggerAction(dragPoint_.y() < 0 ? QAbstractSlider::SliderSingleStepSub
                                                          : QAbstractSlider::SliderSingleStepAdd);
    selectWithMouse(dragPoint_);
    dragScrolling_.start(dragScrollInterval(pixelsOutside(dragPoint_, *viewport())), this);
}

void TextPane::mouseReleaseEvent(QMouseEvent* event) {
    dragScrolling_.stop();
    if (event->button() == Qt::MiddleButton) {
        if (QGuiApplication::clipboard()->supportsSelection()) {
            setCaret(positionAt(event->position().toPoint()), QTextCursor::MoveAnchor);
            pastePrimarySelection();
        }
    } else if (event->button() == Qt::LeftButton) {
        selectingBy_ = SelectionUnit::character;
        offerPrimarySelection();
    }
    event->accept();
}

void TextPane::reportMouseMove(const QMouseEvent& event) {
    emit mouseMovedAt(viewport()->mapFromGlobal(event.globalPosition().toPoint()), event.buttons(),
                      event.modifiers());
}

bool TextPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalScrollBar() && event->type() == QEvent::MouseMove)
        reportMouseMove(static_cast<QMouseEvent&>(*event));
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace pane
