// A label placed in twips of its window's client area.
#pragma once

#include "forms/twips.h"

#include <QLabel>
#include <cstdint>

namespace forms {

// A caption at the top left of its box. It may size itself to the caption: on
// one line, or wrapping at its width and fitting its height. Reports a mouse
// button going down over it.
class Label : public QLabel, public TwipsControl {
    Q_OBJECT
public:
    enum class Sizing { fixed, toOneLine, heightToWrappedText };

    explicit Label(QWidget* parent, Sizing sizing = Sizing::fixed);

    void setCaption(const QString& caption);

signals:
    void mouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Sizing sizing_;
};

} // namespace forms
