/*
 * Converts between twips and pixels and keeps a control's geometry in both. Setters pass through
 * TwipsValue::write, which remembers the twips beside the rounded pixels; getters hand the
 * widget's present pixels to read, which decides whether the remembered twips still hold.
 */
#include "forms/twips.h"

#include <algorithm>
#include <cmath>

namespace forms {

float twipsPerPixel(const QWidget& widget) {
    // The vertical resolution serves both axes.
    const int dpi = widget.logicalDpiY();
    return dpi > 0 ? 1440.0f / float(dpi) : 15.0f;
}

int twipsToPixels(float twips, float perPixel) {
    return int(std::lround(double(twips) / double(perPixel)));
}

float TwipsValue::read(int currentPixels, float perPixel) const {
    // At 15 twips per pixel, writing 100 gives 7 pixels; reading at 7 returns 100, not 105, while
    // reading at 8 returns 120.
    return currentPixels == pixels_ ? twips_ : float(currentPixels) * perPixel;
}

int TwipsValue::write(float twips, float perPixel) {
    twips_ = twips;
    pixels_ = twipsToPixels(twips, perPixel);
    return pixels_;
}

float TwipsControl::leftTwips() const {
    return left_.read(widget_.x(), twipsPerPixel(widget_));
}
float TwipsControl::topTwips() const {
    return top_.read(widget_.y(), twipsPerPixel(widget_));
}
float TwipsControl::widthTwips() const {
    return width_.read(widget_.width(), twipsPerPixel(widget_));
}
float TwipsControl::heightTwips() const {
    return height_.read(widget_.height(), twipsPerPixel(widget_));
}

void TwipsControl::setLeft(float twips) {
    // The other axis is passed in pixels, so its remembered twips stay valid.
    widget_.move(left_.write(twips, twipsPerPixel(widget_)), widget_.y());
}

void TwipsControl::setTop(float twips) {
    widget_.move(widget_.x(), top_.write(twips, twipsPerPixel(widget_)));
}

void TwipsControl::setWidth(float twips) {
    // Limited before write, so a negative width reads back as 0.
    widget_.resize(width_.write(std::max(twips, 0.0f), twipsPerPixel(widget_)), widget_.height());
}

void TwipsControl::setHeight(float twips) {
    widget_.resize(widget_.width(), height_.write(std::max(twips, 0.0f), twipsPerPixel(widget_)));
}

void TwipsControl::moveTwips(float left, float top, float width, float height) {
    setLeft(left);
    setTop(top);
    setWidth(width);
    setHeight(height);
}

std::int16_t mouseButtonState(Qt::MouseButtons buttons) {
    std::int16_t state = 0;
    // The bits add up: left and right together give 3.
    if (buttons & Qt::LeftButton)
        state |= 1;
    if (buttons & Qt::RightButton)
        state |= 2;
    if (buttons & Qt::MiddleButton)
        state |= 4;
    return state;
}

std::int16_t shiftState(Qt::KeyboardModifiers modifiers) {
    std::int16_t state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= 1;
    if (modifiers & Qt::ControlModifier)
        state |= 2;
    if (modifiers & Qt::AltModifier)
        state |= 4;
    return state;
}

} // namespace forms
