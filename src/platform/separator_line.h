// A vertical line drawn on a window's surface, a given number of pixels wide,
// in one of the palette's 3-D colours. It takes no mouse input: moves over it
// belong to the window.
#pragma once

#include <QPalette>
#include <QWidget>

namespace platform {

class SeparatorLine : public QWidget {
public:
    // x, y1 and y2 in twips of the parent's client area.
    SeparatorLine(QWidget* parent, float x, float y1, float y2, int widthPixels,
                  QPalette::ColorRole colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPalette::ColorRole colour_;
};

} // namespace platform
