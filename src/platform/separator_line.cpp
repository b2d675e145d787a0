#include "platform/separator_line.h"

#include "platform/twips.h"

#include <QPainter>

namespace platform {

SeparatorLine::SeparatorLine(QWidget* parent, float x, float y1, float y2, int widthPixels,
                             QPalette::ColorRole colour)
    : QWidget(parent), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const float perPixel = twipsPerPixel(*parent);
    const int top = twipsToPixels(y1, perPixel);
    // Centred on x like a pen, so a 1-pixel light line drawn over a 2-pixel dark
    // one leaves the dark half on the left: an etched groove.
    setGeometry(twipsToPixels(x, perPixel) - widthPixels / 2, top, widthPixels,
                twipsToPixels(y2, perPixel) - top);
}

void SeparatorLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(colour_));
}

} // namespace platform
