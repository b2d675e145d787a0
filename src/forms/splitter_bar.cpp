/*
 * Passes presses, releases and moves on as signals in twips, and has screen readers see the bar as
 * a separator. It moves nothing itself; resizing the panes is left to whoever connects.
 */
#include "forms/splitter_bar.h"

#include "forms/mouse_forwarding.h"

#include <QAccessibleWidget>

namespace forms {

namespace {

// A screen reader meets the bar as what it shows: the separator between the panes.
QAccessibleInterface* splitterBarAccessible(const QString& className, QObject* object) {
    // Null lets Qt ask other factories; the name carries the namespace, as Q_OBJECT reports it.
    if (className != QLatin1String("forms::SplitterBar"))
        return nullptr;
    auto* bar = qobject_cast<SplitterBar*>(object);
    return bar ? new QAccessibleWidget(bar, QAccessible::Separator) : nullptr;
}

} // namespace

SplitterBar::SplitterBar(QWidget* parent)
    : QWidget(parent), TwipsControl(static_cast<QWidget&>(*this)) {
    // Factories are global, so the static installs this one once, with the first bar.
    static const bool accessibleAsASeparator =
        (QAccessible::installFactory(splitterBarAccessible), true);
    Q_UNUSED(accessibleAsASeparator);
    // Without tracking, moves come only while a button is held.
    setMouseTracking(true);
    setCursor(Qt::SizeVerCursor);
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    const MouseArguments args = mouseArguments(*this, *event);
    emit mouseDown(args.button, args.shift, args.x, args.y);
    event->accept();
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    const MouseArguments args = mouseArguments(*this, *event);
    emit mouseUp(args.button, args.shift, args.x, args.y);
    event->accept();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    const MouseArguments args = mouseArguments(*this, *event);
    emit mouseMoved(args.button, args.shift, args.x, args.y);
    event->accept();
}

} // namespace forms
