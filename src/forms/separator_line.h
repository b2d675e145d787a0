// A horizontal or vertical line drawn on a window's surface, a given number of
// pixels wide, in one of the palette's 3-D colours. Like a pen it lies centred on
// its coordinates, so a 1-pixel light line drawn over a 2-pixel dark one leaves an
// etched groove. It takes no mouse input: moves over it belong to the window,
// and, nameless and empty, it is not shown to a screen reader (see Form).
#pragma once

#include <QPalette>
#include <QPointF>
#include <QWidget>

namespace forms {

class SeparatorLine : public QWidget {
public:
    // from and to in twips of the parent's client area, on one row or one column.
    SeparatorLine(QWidget* parent, QPointF from, QPointF to, int widthPixels,
                  QPalette::ColorRole colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPalette::ColorRole colour_;
};

} // namespace forms
