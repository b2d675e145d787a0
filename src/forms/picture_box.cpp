/*
 * Shows an icon at up to 32 x 32 in the top left corner; smaller pictures are not enlarged.
 */
#include "forms/picture_box.h"

#include <QIcon>

namespace forms {

PictureBox::PictureBox(QWidget* parent)
    : QLabel(parent), TwipsControl(static_cast<QWidget&>(*this)) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PictureBox::setPicture(const QIcon& picture) {
    setPixmap(picture.pixmap(QSize(pictureSize, pictureSize)));
}

} // namespace forms
