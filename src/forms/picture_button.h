// A command button showing a 16 x 16 picture and no caption.
#pragma once

#include "forms/twips.h"

#include <QPushButton>
#include <cstdint>

namespace forms {

class PictureButton : public QPushButton, public TwipsControl {
    Q_OBJECT
public:
    explicit PictureButton(const QIcon& picture, QWidget* parent);

signals:
    void mouseMoved(std::int16_t Button, std::int16_t Shift, float X, float Y);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    // A screen reader names a picture button by its tool tip, whatever it turns to.
    bool event(QEvent* event) override;
};

} // namespace forms
