// The About window's controls, placed in twips of the window's client area.
#pragma once

#include "platform/twips.h"

#include <QLabel>
#include <QPushButton>
#include <cstdint>

class QIcon;

namespace about_box {

// A caption at the top left of its box. It may size itself to the caption: on
// one line, or wrapping at its width and fitting its height. Reports a mouse
// button going down over it.
class Label : public QLabel, public platform::TwipsControl {
    Q_OBJECT
public:
    enum class Sizing { Fixed, ToOneLine, HeightToWrappedText };

    explicit Label(QWidget* parent, Sizing sizing = Sizing::Fixed);

    void setCaption(const QString& caption);

signals:
    void mouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Sizing sizing_;
};

// Shows a 32 x 32 picture at its top left corner, without a border.
class PictureBox : public QLabel, public platform::TwipsControl {
public:
    static constexpr int PictureSize = 32;

    explicit PictureBox(QWidget* parent);

    void setPicture(const QIcon& picture);
};

class CommandButton : public QPushButton, public platform::TwipsControl {
public:
    CommandButton(const QString& caption, QWidget* parent);
};

} // namespace about_box
