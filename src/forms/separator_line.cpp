/*
 * Turns two points in twips into a thin widget that fills itself with one palette colour.
 */
#include "forms/separator_line.h"

#include "forms/twips.h"

#include <QPainter>

namespace forms {

SeparatorLine::SeparatorLine(QWidget* parent, QPointF from, QPointF to, int widthPixels,
                             QPalette::ColorRole colour)
    : QWidget(parent), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const float perPixel = twipsPerPixel(*parent);
    const int x1 = twipsToPixels(float(from.x()), perPixel);
    const int y1 = twipsToPixels(float(from.y()), perPixel);
    const int x2 = twipsToPixels(float(to.x()), perPixel);
    const int y2 = twipsToPixels(float(to.y()), perPixel);
    const int halfPen = widthPixels / 2;
    // A vertical line at x 100 starts at 99 when 2 pixels wide and at 100 when 1 pixel wide. from
    // must be the upper or left end, or the length comes out negative.
    if (x1 == x2)
        setGeometry(x1 - halfPen, y1, widthPixels, y2 - y1);
    else
        setGeometry(x1, y1 - halfPen, x2 - x1, widthPixels);
}

void SeparatorLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(colour_));
}

} // namespace forms
