/*
 * Reports mouse moves over the label in twips, with tracking on so that they come without a button
 * held, and shows its text unformatted.
 */
#include "forms/status_label.h"

#include "forms/mouse_forwarding.h"

namespace forms {

StatusLabel::StatusLabel(QWidget* parent)
    : QLabel(parent), TwipsControl(static_cast<QWidget&>(*this)) {
    setMouseTracking(true);
    setTextFormat(Qt::PlainText);
}

void StatusLabel::mouseMoveEvent(QMouseEvent* event) {
    const MouseArguments args = mouseArguments(*this, *event);
    emit mouseMoved(args.button, args.shift, args.x, args.y);
    event->accept();
}

} // namespace forms
