#include "forms/label.h"

#include "forms/mouse_forwarding.h"

namespace forms {

Label::Label(QWidget* parent, Sizing sizing)
    : QLabel(parent), TwipsControl(static_cast<QWidget&>(*this)), sizing_(sizing) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(sizing != Sizing::ToOneLine);
}

void Label::setCaption(const QString& caption) {
    setText(caption);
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
    const forms::MouseArguments args = forms::mouseArguments(*this, *event);
    emit mouseDown(args.Button, args.Shift, args.X, args.Y);
    event->accept();
}

} // namespace forms
