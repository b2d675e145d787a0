/*
 * Turns a Qt mouse event into numbers, scaling the position within the control from pixels to
 * twips.
 */
#include "forms/mouse_forwarding.h"

namespace forms {

MouseArguments mouseArguments(const QWidget& control, const QMouseEvent& event) {
    const float perPixel = twipsPerPixel(control);
    // A move's button() is NoButton, hence buttons().
    const Qt::MouseButtons buttons =
        event.type() == QEvent::MouseMove ? event.buttons() : Qt::MouseButtons(event.button());
    const QPointF position = event.position() * perPixel;
    return {mouseButtonState(buttons), shiftState(event.modifiers()), float(position.x()),
            float(position.y())};
}

} // namespace forms
