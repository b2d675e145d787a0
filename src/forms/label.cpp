/*
 * Shows a plain-text caption at the top left and fits the label to it, as the sizing mode says,
 * after setCaption() changes it.
 */
#include "forms/label.h"

#include "forms/mouse_forwarding.h"

namespace forms {

Label::Label(QWidget* parent, Sizing sizing)
    : QLabel(parent), TwipsControl(static_cast<QWidget&>(*this)), sizing_(sizing) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(sizing != Sizing::toOneLine);
}

void Label::setCaption(const QString& caption) {
    setText(caption);
    switch (sizing_) {
    case Sizing::toOneLine:
        // The size hint reflects the text just set, hence setText() comes first.
        resize(sizeHint());
        break;
    case Sizing::heightToWrappedText:
        // The width stays as placed; the height follows the wrapped text.
        resize(width(), heightForWidth(width()));
        break;
    case Sizing::fixed:
        break;
    }
}

void Label::mousePressEvent(QMouseEvent* event) {
    const forms::MouseArguments args = forms::mouseArguments(*this, *event);
    emit mouseDown(args.button, args.shift, args.x, args.y);
    event->accept();
}

} // namespace forms
