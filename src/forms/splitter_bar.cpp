#include "forms/splitter_bar.h"

#include "forms/mouse_forwarding.h"

namespace forms {

SplitterBar::SplitterBar(QWidget* parent)
    : QWidget(parent), TwipsControl(static_cast<QWidget&>(*this)) {
    setMouseTracking(true);
    setCursor(Qt::SizeVerCursor);
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    const MouseArguments args = mouseArguments(*this, *event);
    emit mouseDown(args.Button, args.Shift, args.X, args.Y);
    event->accept();
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    const MouseArguments args = mouseArguments(*this, *event);
    emit mouseUp(args.Button, args.Shift, args.X, args.Y);
    event->accept();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    const MouseArguments args = mouseArguments(*this, *event);
    emit mouseMoved(args.Button, args.Shift, args.X, args.Y);
    event->accept();
}

} // namespace forms
