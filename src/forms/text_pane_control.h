// The exact-text pane as a control of a form: placed in twips of its window's
// client area, reporting mouse moves as the form's handlers take them.
#pragma once

#include "forms/twips.h"
#include "pane/text_pane.h"

#include <cstdint>

namespace forms {

class TextPaneControl : public pane::TextPane, public TwipsControl {
    Q_OBJECT
public:
    explicit TextPaneControl(QWidget* parent);

signals:
    // X and Y in twips of the viewport, over the frame and the scroll bar too.
    void mouseMoved(std::int16_t Button, std::int16_t Shift, float X, float Y);
};

} // namespace forms
