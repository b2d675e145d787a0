// The bar between two panes: no picture of its own, the vertical sizing
// pointer, and its mouse events for whoever drags it.
#pragma once

#include "forms/twips.h"

#include <QWidget>
#include <cstdint>

namespace forms {

class SplitterBar : public QWidget, public TwipsControl {
    Q_OBJECT
public:
    explicit SplitterBar(QWidget* parent);

signals:
    void mouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void mouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void mouseMoved(std::int16_t Button, std::int16_t Shift, float X, float Y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace forms
