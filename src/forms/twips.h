// Geometry in twips (1/1440 inch) over Qt's pixels. A value set is read back
// unchanged while the pixels still match it, so that arithmetic on controls'
// places stays exact; once the pixels change (the user resized something) the
// value read is pixels times twips per pixel.
#pragma once

#include <QWidget>
#include <climits>

namespace forms {

// 15 at 96 dpi.
float twipsPerPixel(const QWidget& widget);
int twipsToPixels(float twips, float perPixel);

class TwipsValue {
public:
    float read(int currentPixels, float perPixel) const;
    // Returns the pixels to give the widget.
    int write(float twips, float perPixel);

private:
    float twips_ = 0;
    int pixels_ = INT_MIN;
};

// Twips place and size of a child control, relative to its parent's client area.
// Sizes below 0 are limited to 0 before they reach the widget.
class TwipsControl {
public:
    explicit TwipsControl(QWidget& widget) : widget_(widget) {}
    virtual ~TwipsControl() = default;

    float leftTwips() const;
    float topTwips() const;
    float widthTwips() const;
    float heightTwips() const;
    void setLeft(float twips);
    void setTop(float twips);
    void setWidth(float twips);
    void setHeight(float twips);
    void moveTwips(float left, float top, float width, float height);

private:
    QWidget& widget_;
    TwipsValue left_, top_, width_, height_;
};

// Mouse state as the handlers receive it: left 1, right 2, middle 4;
// shift 1, control 2, alt 4.
std::int16_t mouseButtonState(Qt::MouseButtons buttons);
std::int16_t shiftState(Qt::KeyboardModifiers modifiers);

} // namespace forms
