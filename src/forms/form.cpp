// The window and the collection of loaded windows. Over the usual length by
// choice: load and unload, the twips geometry, the frame the window manager
// adds and the modal loop all act on the same state of one window and of the
// collection, and each needs the others' order of events.
#include "forms/form.h"

#include <QAbstractNativeEventFilter>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace forms {

namespace {

std::vector<Form*>& loadedForms() {
    static std::vector<Form*> forms;
    return forms;
}

std::set<const Form*>& formsBeingUnloaded() {
    static std::set<const Form*> forms;
    return forms;
}

std::function<void()>& lastUnloadedAction() {
    static std::function<void()> action = [] { QCoreApplication::quit(); };
    return action;
}

float screenTwipsPerPixel(const QScreen& screen) {
    const double dpi = screen.logicalDotsPerInchY();
    return dpi > 0 ? float(1440.0 / dpi) : 15.0f;
}

// A screen reader meets a window as a frame or a dialog named by its caption,
// holding its controls. What only decorates the window (the lines drawn on it,
// a plain strip) has no name, no role and nothing inside: it is left out, so
// that nobody has to wade through empty objects.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(Form* form)
        : QAccessibleWidget(form, form->windowType() == Qt::Dialog ? QAccessible::Dialog
                                                                   : QAccessible::Window) {}

    int childCount() const override { return int(controls().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> all = controls();
        return index >= 0 && index < all.size() ? all[index] : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const QList<QAccessibleInterface*> all = controls();
        const auto at = std::find(all.begin(), all.end(), child);
        return at == all.end() ? -1 : int(at - all.begin());
    }

private:
    static bool onlyDecorates(QAccessibleInterface& face) {
        return face.role() == QAccessible::Client && face.text(QAccessible::Name).isEmpty() &&
               face.childCount() == 0;
    }

    QList<QAccessibleInterface*> controls() const {
        QList<QAccessibleInterface*> found;
        for (QObject* child : widget()->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (!control || control->isWindow())
                continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            if (face && !onlyDecorates(*face))
                found.append(face);
        }
        return found;
    }
};

QAccessibleInterface* formAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("forms::Form"))
        return nullptr;
    auto* form = qobject_cast<Form*>(object);
    return form ? new FormAccessible(form) : nullptr;
}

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

Form::Form(Qt::WindowFlags flags) : QWidget(nullptr, flags) {
    static const bool accessibleAsAWindow = (QAccessible::installFactory(formAccessible), true);
    Q_UNUSED(accessibleAsAWindow);
    setMouseTracking(true);
}

Form::~Form() {
    Forms::forget(*this);
}

bool Form::isLoaded() const {
    return Forms::isLoaded(*this);
}

float Form::leftTwips() const {
    return left_.read(frameGeometry().x(), perPixel());
}
float Form::topTwips() const {
    return top_.read(frameGeometry().y(), perPixel());
}
float Form::widthTwips() const {
    return width_.read(frameGeometry().width(), perPixel());
}
float Form::heightTwips() const {
    return height_.read(frameGeometry().height(), perPixel());
}

void Form::setLeft(float twips) {
    move(left_.write(twips, perPixel()), frameGeometry().y());
}
void Form::setTop(float twips) {
    move(frameGeometry().x(), top_.write(twips, perPixel()));
}

// A new size in twips is a change of size even when the pixels stay.
void Form::setWidth(float twips) {
    const float before = widthTwips();
    const int pixels = width_.write(std::max(twips, 0.0f), perPixel());
    resizeOuter(QSize(pixels, frameGeometry().height()), widthTwips() != before);
}

void Form::setHeight(float twips) {
    const float before = heightTwips();
    const int pixels = height_.write(std::max(twips, 0.0f), perPixel());
    resizeOuter(QSize(frameGeometry().width(), pixels), heightTwips() != before);
}

float Form::clientWidthTwips() const {
    return float(width()) * perPixel();
}
float Form::clientHeightTwips() const {
    return float(height()) * perPixel();
}

WindowState Form::currentWindowState() const {
    if (isMinimized())
        return WindowState::minimized;
    if (isMaximized())
        return WindowState::maximized;
    return WindowState::normal;
}

void Form::setMousePointer(std::int16_t shape) {
    mousePointer_ = shape;
    switch (shape) {
    case pointerSizeNS:
        setCursor(Qt::SizeVerCursor);
        break;
    case pointerHourglass:
        setCursor(Qt::WaitCursor);
        break;
    case pointerArrowHourglass:
        setCursor(Qt::BusyCursor);
        break;
    default:
        unsetCursor();
        break;
    }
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

void Form::runResizeIfChanged(bool twipsChanged) {
    const WindowState state = currentWindowState();
    if (!twipsChanged && resizeRanOnce_ && size() == laidOutSize_ && state == laidOutState_)
        return;
    resizeRanOnce_ = true;
    laidOutSize_ = size();
    laidOutState_ = state;
    Form_Resize();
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

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    runResizeIfChanged();
    settleFrame();
}

void Form::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    settleFrame();
    placeChanged();
}

void Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (closeOnlyFrame_)
        applyCloseOnlyFrame();
}

void Form::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        runResizeIfChanged();
    if (event->type() == QEvent::ActivationChange) {
        settleFrame();
        if (isActiveWindow())
            restoreMinimisedModalForm();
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

void Form::closeEvent(QCloseEvent* event) {
    event->ignore();
    Forms::Unload(*this, unloadByCloseBox);
}

void Form::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        emit hidden();
}

void Form::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape && cancelButton_ && event->modifiers() == Qt::NoModifier) {
        cancelButton_->click();
        return;
    }
    // Enter presses the command button that has the focus, else the default
    // one; a check box with the focus is not toggled by it.
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); enter && focused) {
        focused->click();
        return;
    }
    if (enter && defaultButton_) {
        defaultButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position() * perPixel();
    Form_MouseMove(mouseButtonState(event->buttons()), shiftState(event->modifiers()),
                   float(pos.x()), float(pos.y()));
}

void Form::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Form_DblClick();
}

void Form::showModal() {
    if (!isLoaded())
        Forms::Load(*this);
    setWindowModality(Qt::ApplicationModal);
    centreOnMainWindow();
    QEventLoop loop;
    connect(this, &Form::hidden, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    handBackActivation();
}

// A dialog closes at the user's word, so the user is working with the
// program: the main window takes over from it.
void Form::handBackActivation() {
    if (Forms::count() == 0)
        return;
    Form& main = Forms::at(0);
    if (&main != this && main.isVisible())
        main.activateWindow();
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

void Form::centreOnMainWindow() {
    QRect area;
    if (Forms::count() > 0 && &Forms::at(0) != this && Forms::at(0).isVisible())
        area = Forms::at(0).frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

float Form::screenWidthTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? float(screen->geometry().width()) * screenTwipsPerPixel(*screen) : 0.0f;
}

float Form::screenHeightTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? float(screen->geometry().height()) * screenTwipsPerPixel(*screen) : 0.0f;
}

void Forms::Load(Form& form) {
    if (form.isLoaded())
        return;
    loadedForms().push_back(&form);
    form.Form_Load();
}

void Forms::Unload(Form& form, std::int16_t mode) {
    if (!form.isLoaded() || formsBeingUnloaded().count(&form) > 0)
        return;
    formsBeingUnloaded().insert(&form);
    std::int16_t cancel = 0;
    form.Form_QueryUnload(cancel, mode);
    if (cancel == 0)
        form.Form_Unload(cancel);
    formsBeingUnloaded().erase(&form);
    if (cancel != 0)
        return;
    forget(form);
    form.hide();
    if (loadedForms().empty() && lastUnloadedAction())
        lastUnloadedAction()();
}

int Forms::count() {
    return int(loadedForms().size());
}

Form& Forms::at(int index) {
    return *loadedForms().at(std::size_t(index));
}

bool Forms::isLoaded(const Form& form) {
    const auto& forms = loadedForms();
    return std::find(forms.begin(), forms.end(), &form) != forms.end();
}

void Forms::setOnLastUnloaded(std::function<void()> action) {
    lastUnloadedAction() = std::move(action);
}

void Forms::forget(Form& form) {
    auto& forms = loadedForms();
    forms.erase(std::remove(forms.begin(), forms.end(), &form), forms.end());
}

} // namespace forms
