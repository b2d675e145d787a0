// A picture box placed in twips of its window's client area.
#pragma once

#include "forms/twips.h"

#include <QLabel>

class QIcon;

namespace forms {

// Shows a 32 x 32 picture at its top left corner, without a border.
class PictureBox : public QLabel, public forms::TwipsControl {
public:
    static constexpr int pictureSize = 32;

    explicit PictureBox(QWidget* parent);

    void setPicture(const QIcon& picture);
};

} // namespace forms
