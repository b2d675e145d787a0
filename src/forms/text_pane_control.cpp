/*
 * Turns the pane's pixel mouse reports into the form's mouseMoved signal, with positions in twips.
 */
#include "forms/text_pane_control.h"

namespace forms {

// TextPane is the first base, so the widget is already built when TwipsControl takes it.
TextPaneControl::TextPaneControl(QWidget* parent)
    : pane::TextPane(parent), TwipsControl(static_cast<QWidget&>(*this)) {
    connect(this, &pane::TextPane::mouseMovedAt, this,
            [this](QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
                // Read afresh at each move; at 15 twips per pixel, x = 10 goes out as 150.
                const float perPixel = twipsPerPixel(*this);
                emit mouseMoved(mouseButtonState(buttons), shiftState(modifiers),
                                float(at.x()) * perPixel, float(at.y()) * perPixel);
            });
}

} // namespace forms
