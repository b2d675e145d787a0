/*
 * Gives Qt's label and push button a twips interface by handing each widget to its own
 * TwipsControl base, and lets a label fit its box to its caption.
 */
#include "about_box/controls.h"

#include "platform/mouse_forwarding.h"

#include <QIcon>

namespace about_box {

Label::Label(QWidget* parent, Sizing sizing)
    : QLabel(parent), TwipsControl(static_cast<QWidget&>(*this)), sizing_(sizing) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(sizing != Sizing::ToOneLine);
}

void Label::setCaption(const QString& caption) {
    setText(caption);
    // Wrapped height follows from the width already set, so place such a label before captioning
    // it. The one-line kind gives up whatever size it had.
    switch (sizing_) {
    case Sizing::ToOneLine:
        resize(sizeHint());
        break;
    case Sizing::HeightToWrappedText:
        resize(width(), heightForWidth(width()));
        break;
    case Sizing::Fixed:
        break;
    }
}

void Label::mousePressEvent(QMouseEvent* event) {
    const platform::MouseArguments args = platform::mouseArguments(*this, *event);
    emit mouseDown(args.Button, args.Shift, args.X, args.Y);
    // An accepted press does not go on to the parent widget.
    event->accept();
}

PictureBox::PictureBox(QWidget* parent)
    : QLabel(parent), TwipsControl(static_cast<QWidget&>(*this)) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void PictureBox::setPicture(const QIcon& picture) {
    setPixmap(picture.pixmap(QSize(PictureSize, PictureSize)));
}

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), TwipsControl(static_cast<QWidget&>(*this)) {}

} // namespace about_box
