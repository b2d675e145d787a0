/*
 * Shows a small icon on a button, reports mouse moves in twips and lets the accessible name follow
 * the tool tip.
 */
#include "forms/picture_button.h"

#include "forms/mouse_forwarding.h"

namespace forms {

PictureButton::PictureButton(const QIcon& picture, QWidget* parent)
    : QPushButton(parent), TwipsControl(static_cast<QWidget&>(*this)) {
    setIcon(picture);
    setIconSize(QSize(16, 16));
    setMouseTracking(true);
}

bool PictureButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QPushButton::event(event);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
    // The base class sees the move first, so the button's own pressed-state handling goes on as
    // usual.
    QPushButton::mouseMoveEvent(event);
    const MouseArguments args = mouseArguments(*this, *event);
    emit mouseMoved(args.button, args.shift, args.x, args.y);
    event->accept();
}

} // namespace forms
