// The window: its geometry in twips, its events, modal showing and how screen
// readers meet it. What the window manager adds is in form_window_manager.cpp,
// the collection of loaded windows in forms.cpp.
#include "forms/form.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace forms {

namespace {

// One vertical DPI serves both axes, at 1440 twips to the inch: 96 dpi gives 15 twips per pixel,
// 144 dpi gives 10. A DPI of zero or less falls back to 15.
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

    // The count, child and indexOfChild each rebuild the same filtered list, so an index from one
    // fits the others only while the form's children stay as they are.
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
    // All three tests must hold: a strip that has a name or holds an accessible child is still
    // reported.
    static bool onlyDecorates(QAccessibleInterface& face) {
        return face.role() == QAccessible::Client && face.text(QAccessible::Name).isEmpty() &&
               face.childCount() == 0;
    }

    QList<QAccessibleInterface*> controls() const {
        QList<QAccessibleInterface*> found;
        for (QObject* child : widget()->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            // A window whose parent is this form is met as a window of its own, not as one of its
            // controls.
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
    // Qt asks with the object's own class name first, then with those of its base classes, so a
    // subclass with its own meta-object gets here on a later call. Null passes the question on.
    if (className != QLatin1String("forms::Form"))
        return nullptr;
    auto* form = qobject_cast<Form*>(object);
    return form ? new FormAccessible(form) : nullptr;
}

} // namespace

Form::Form(Qt::WindowFlags flags) : QWidget(nullptr, flags) {
    // The static initialiser runs with the first form built, so the factory is installed once for
    // the whole process.
    static const bool accessibleAsAWindow = (QAccessible::installFactory(formAccessible), true);
    Q_UNUSED(accessibleAsAWindow);
    // Without tracking, Form_MouseMove would run only while a button is held.
    setMouseTracking(true);
}

Form::~Form() {
    // Takes the pointer out of the list of loaded forms, where it would otherwise dangle. No
    // unload handler runs here.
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
    // For a top-level window, move places the frame's corner, so the untouched coordinate comes
    // from frameGeometry as well; the client area's y would push the window down by its title bar.
    move(left_.write(twips, perPixel()), frameGeometry().y());
}
void Form::setTop(float twips) {
    move(frameGeometry().x(), top_.write(twips, perPixel()));
}

// A new size in twips is a change of size even when the pixels stay.
void Form::setWidth(float twips) {
    // Read before the write, because widthTwips goes through width_ too. The comparison afterwards
    // lets Form_Resize run for a new twips value that rounds to the same pixels.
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
    // Tested first because a window minimised while maximised can carry both states; it counts as
    // minimised.
    if (isMinimized())
        return WindowState::minimized;
    if (isMaximized())
        return WindowState::maximized;
    return WindowState::normal;
}

void Form::setMousePointer(std::int16_t shape) {
    // The number is kept even when the switch has no cursor for it, so mousePointer returns what
    // was set while the default cursor shows.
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

// Gate for Form_Resize, reached from resize events, state changes and resizeOuter, so that one
// change reported twice runs the handler once. The first call passes whatever the size.
void Form::runResizeIfChanged(bool twipsChanged) {
    const WindowState state = currentWindowState();
    if (!twipsChanged && resizeRanOnce_ && size() == laidOutSize_ && state == laidOutState_)
        return;
    // Recorded before the handler runs: if Form_Resize resizes the form, the nested call compares
    // with the size being handled now, and the recursion ends once the size settles.
    resizeRanOnce_ = true;
    laidOutSize_ = size();
    laidOutState_ = state;
    Form_Resize();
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
    // A close-only frame requested while the form was hidden is applied here; setCloseOnlyFrame
    // itself applies it only to a visible form.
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

void Form::closeEvent(QCloseEvent* event) {
    // Ignored so that Qt does not close the window by itself. Unload runs the handlers and hides
    // the form, or leaves it open when one of them cancels.
    event->ignore();
    Forms::Unload(*this, unloadByCloseBox);
}

void Form::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, not from a call to hide. It must not emit
    // the signal, or it would end the loop in showModal while the dialog is still in use.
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
    // Client pixels become twips: at 15 twips per pixel, the point 10, 20 is passed on as 150,
    // 300.
    const QPointF pos = event->position() * perPixel();
    Form_MouseMove(mouseButtonState(event->buttons()), shiftState(event->modifiers()),
                   float(pos.x()), float(pos.y()));
}

void Form::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Form_DblClick();
}

void Form::showModal() {
    // Loading comes before centring, so a size set in Form_Load is the one that gets centred.
    if (!isLoaded())
        Forms::Load(*this);
    // Must precede show, since Qt does not apply a new modality to a window already visible.
    setWindowModality(Qt::ApplicationModal);
    centreOnMainWindow();
    QEventLoop loop;
    connect(this, &Form::hidden, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    // A handler may hide or unload the form during show. The quit has then come before the loop
    // started and is lost, so entering it would wait for a signal already sent.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    handBackActivation();
}

// A dialog closes at the user's word, so the user is working with the
// program: the main window takes over from it.
void Form::handBackActivation() {
    if (Forms::count() == 0)
        return;
    // The form loaded earliest among those still loaded counts as the main window; at would throw
    // on an empty list, hence the count test above.
    Form& main = Forms::at(0);
    if (&main != this && main.isVisible())
        main.activateWindow();
}

void Form::centreOnMainWindow() {
    QRect area;
    if (Forms::count() > 0 && &Forms::at(0) != this && Forms::at(0).isVisible())
        area = Forms::at(0).frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // The outer size is centred, frame included: in an area starting at x 100 and 1000 wide, a
    // form 400 wide goes to 100 + 300 = 400.
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

float Form::screenWidthTwips() {
    // Uses the full screen, panels included, unlike the available area used for centring: 1920
    // pixels at 96 dpi give 28800 twips. Without a screen the result is 0.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? float(screen->geometry().width()) * screenTwipsPerPixel(*screen) : 0.0f;
}

float Form::screenHeightTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? float(screen->geometry().height()) * screenTwipsPerPixel(*screen) : 0.0f;
}

} // namespace forms
