// What the window manager adds to a window and how the program deals with it:
// the frame around the client area, whose size is known only once the window is
// shown, the least outer size, and the X calls for a close-only frame and for a
// dialog that the window manager minimised.
#include "forms/form.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace forms {

namespace {

// Under X, a window that a modal dialog blocks hands its activation and its
// clicks on to the dialog, which cannot take them while the window manager
// keeps it minimised; Qt does not see that state, so the dialog is mapped again.
class ModalRestorer : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_FOCUS_IN)
            restoreModalOver(static_cast<const xcb_focus_in_event_t*>(message)->event);
        else if (type == XCB_BUTTON_PRESS)
            restoreModalOver(static_cast<const xcb_button_press_event_t*>(message)->event);
        return false;
    }

private:
    static void restoreModalOver(xcb_window_t blocked) {
        auto* modal = qobject_cast<Form*>(QApplication::activeModalWidget());
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (modal == nullptr || !modal->isVisible() || x11 == nullptr ||
            xcb_window_t(modal->winId()) == blocked) {
            return;
        }
        xcb_map_window(x11->connection(), xcb_window_t(modal->winId()));
        xcb_flush(x11->connection());
        modal->raise();
        modal->activateWindow();
    }
};

} // namespace

void Form::installModalRestorer() {
    static ModalRestorer restorer;
    static const bool installed = (qApp->installNativeEventFilter(&restorer), true);
    Q_UNUSED(installed);
}

void Form::setMinimumOuterSize(float widthTwips, float heightTwips) {
    minimumOuterTwips_ = QSizeF(widthTwips, heightTwips);
    minimumOuter_ =
        QSize(twipsToPixels(widthTwips, perPixel()), twipsToPixels(heightTwips, perPixel()));
    applyMinimumOuterSize();
}

// Only the normal state's frame counts: a maximised window's frame differs,
// and the least size must not change with the state.
void Form::applyMinimumOuterSize() {
    if (minimumOuter_.isEmpty() || currentWindowState() != WindowState::normal)
        return;
    const QSize client = (minimumOuter_ - frameExtra()).expandedTo(QSize(0, 0));
    if (minimumSize() != client)
        setMinimumSize(client);
}

// A size below the least one stops at it; it then reads as the least size in
// twips, as if the program had corrected it itself.
void Form::readClampedSizeAsMinimum(QSize requestedOuter) {
    const QSize outer = frameGeometry().size();
    if (outer.width() != requestedOuter.width() && outer.width() == minimumOuter_.width())
        width_.write(float(minimumOuterTwips_.width()), perPixel());
    if (outer.height() != requestedOuter.height() && outer.height() == minimumOuter_.height())
        height_.write(float(minimumOuterTwips_.height()), perPixel());
}

QSize Form::frameExtra() const {
    return frameGeometry().size() - size();
}

void Form::resizeOuter(QSize outer, bool twipsChanged) {
    if (!frameKnown_) {
        pendingOuter_ = outer;
        frameAssumed_ = frameExtra();
    }
    const QSize client = outer - frameExtra();
    resize(std::max(client.width(), 0), std::max(client.height(), 0));
    readClampedSizeAsMinimum(outer);
    // A hidden window gets no resize event until it is shown; its layout must
    // still follow at once.
    runResizeIfChanged(twipsChanged);
}

// Sizes set before the frame was known counted it as zero. The first time the
// window manager's frame shows, the outer size last asked for is given once;
// later changes of the frame (a maximised window has another) are the window
// manager's own and are left alone.
void Form::settleFrame() {
    if (frameKnown_ || !isVisible() || frameExtra() == frameAssumed_)
        return;
    frameKnown_ = true;
    applyMinimumOuterSize();
    const QSize pending = std::exchange(pendingOuter_, QSize());
    if (!pending.isEmpty() && currentWindowState() == WindowState::normal &&
        frameGeometry().size() != pending) {
        resizeOuter(pending, false);
    }
}

// A window manager may minimise a dialog whatever it was asked; the window it
// blocks would then take no input with nothing to show why.
void Form::restoreMinimisedModalForm() {
    auto* modal = qobject_cast<Form*>(QApplication::activeModalWidget());
    if (modal == nullptr || !modal->isMinimized())
        return;
    modal->showNormal();
    modal->raise();
    modal->activateWindow();
}

void Form::setCloseOnlyFrame() {
    closeOnlyFrame_ = true;
    installModalRestorer();
    if (isVisible())
        applyCloseOnlyFrame();
}

// Qt derives the window manager's functions from the window flags and allows
// all of them for a dialog without buttons; the hint is written here instead.
void Form::applyCloseOnlyFrame() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr ||
        x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    static constexpr char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (atom == nullptr)
        return;
    enum : std::uint32_t { hintsFunctions = 1, hintsDecorations = 2 };
    enum : std::uint32_t { functionClose = 32 };
    enum : std::uint32_t { decorationBorder = 2, decorationTitle = 8 };
    const std::uint32_t hints[5] = {hintsFunctions | hintsDecorations, functionClose,
                                    decorationBorder | decorationTitle, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(winId()), atom->atom,
                        atom->atom, 32, 5, hints);
    xcb_flush(connection);
    std::free(atom);
}

bool Form::titleBarOnAScreen() const {
    const QRect frame = frameGeometry();
    const int frameTop = geometry().top() - frame.top();
    const int titleHeight =
        frameTop > 0 ? frameTop : std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 1);
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), titleHeight));
    // Enough of it to take hold of with the pointer.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = titleBar & screen->availableGeometry();
        if (seen.height() >= titleHeight && seen.width() >= titleHeight)
            return true;
    }
    return false;
}

} // namespace forms
