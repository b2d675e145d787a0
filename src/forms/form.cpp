#include "forms/form.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>
#include <set>
#include <vector>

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

} // namespace

Form::Form(Qt::WindowFlags flags) : QWidget(nullptr, flags) {
    static const bool accessibleAsAWindow = (QAccessible::installFactory(formAccessible), true);
    Q_UNUSED(accessibleAsAWindow);
    setMouseTracking(true);
}

Form::~Form() {
    Forms::forget(*this);
}

bool Form::IsLoaded() const {
    return Forms::IsLoaded(*this);
}

float Form::Left() const {
    return left_.read(frameGeometry().x(), perPixel());
}
float Form::Top() const {
    return top_.read(frameGeometry().y(), perPixel());
}
float Form::Width() const {
    return width_.read(frameGeometry().width(), perPixel());
}
float Form::Height() const {
    return height_.read(frameGeometry().height(), perPixel());
}

void Form::setLeft(float twips) {
    move(left_.write(twips, perPixel()), frameGeometry().y());
}
void Form::setTop(float twips) {
    move(frameGeometry().x(), top_.write(twips, perPixel()));
}

void Form::setWidth(float twips) {
    resizeOuter(width_.write(std::max(twips, 0.0f), perPixel()), frameGeometry().height());
}

void Form::setHeight(float twips) {
    resizeOuter(frameGeometry().width(), height_.write(std::max(twips, 0.0f), perPixel()));
}

float Form::ScaleWidth() const {
    return float(width()) * perPixel();
}
float Form::ScaleHeight() const {
    return float(height()) * perPixel();
}

WindowState Form::State() const {
    if (isMinimized())
        return WindowState::Minimized;
    if (isMaximized())
        return WindowState::Maximized;
    return WindowState::Normal;
}

void Form::setMousePointer(std::int16_t shape) {
    mousePointer_ = shape;
    switch (shape) {
    case PointerSizeNS:
        setCursor(Qt::SizeVerCursor);
        break;
    case PointerHourglass:
        setCursor(Qt::WaitCursor);
        break;
    case PointerArrowHourglass:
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

void Form::applyMinimumOuterSize() {
    if (minimumOuter_.isEmpty())
        return;
    const QSize client = (minimumOuter_ - frameExtra()).expandedTo(QSize(0, 0));
    if (minimumSize() != client)
        setMinimumSize(client);
}

// A size below the least one stops at it; it then reads as the least size in
// twips, as if the program had corrected it itself.
void Form::readClampedSizeAsMinimum() {
    const QSize outer = frameGeometry().size();
    if (outer.width() != requestedOuter_.width() && outer.width() == minimumOuter_.width())
        width_.write(float(minimumOuterTwips_.width()), perPixel());
    if (outer.height() != requestedOuter_.height() && outer.height() == minimumOuter_.height())
        height_.write(float(minimumOuterTwips_.height()), perPixel());
}

QSize Form::frameExtra() const {
    return frameGeometry().size() - size();
}

void Form::resizeOuter(int outerWidthPixels, int outerHeightPixels) {
    requestedOuter_ = QSize(outerWidthPixels, outerHeightPixels);
    frameAssumed_ = frameExtra();
    const QSize client = requestedOuter_ - frameAssumed_;
    resize(std::max(client.width(), 0), std::max(client.height(), 0));
    readClampedSizeAsMinimum();
    // A hidden window gets no resize event until it is shown; its layout must
    // still follow at once.
    runResizeIfChanged();
}

void Form::runResizeIfChanged() {
    const WindowState state = State();
    if (resizeRanOnce_ && size() == laidOutSize_ && state == laidOutState_)
        return;
    resizeRanOnce_ = true;
    laidOutSize_ = size();
    laidOutState_ = state;
    Form_Resize();
}

// Sizes set before the frame was known counted it as zero; now that the
// window manager has framed the window, give it the outer size asked for, once:
// what the window manager makes of a request that knew the frame is final.
void Form::applyRequestedOuterSize() {
    applyMinimumOuterSize();
    if (!isVisible() || requestedOuter_.isEmpty() || frameExtra() == frameAssumed_)
        return;
    const QSize requested = requestedOuter_;
    requestedOuter_ = QSize();
    if (frameGeometry().size() != requested)
        resizeOuter(requested.width(), requested.height());
}

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    runResizeIfChanged();
    applyRequestedOuterSize();
}

void Form::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    applyRequestedOuterSize();
}

void Form::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        runResizeIfChanged();
    if (event->type() == QEvent::ActivationChange)
        applyRequestedOuterSize();
}

void Form::closeEvent(QCloseEvent* event) {
    event->ignore();
    Forms::Unload(*this, UnloadByCloseBox);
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
    // Enter presses the button that has the focus, else the default one.
    if (auto* focused = qobject_cast<QAbstractButton*>(focusWidget()); enter && focused) {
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

void Form::ShowModal() {
    if (!IsLoaded())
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
}

void Form::centreOnMainWindow() {
    QRect area;
    if (Forms::Count() > 0 && &Forms::At(0) != this && Forms::At(0).isVisible())
        area = Forms::At(0).frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

float Form::ScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? float(screen->geometry().width()) * screenTwipsPerPixel(*screen) : 0.0f;
}

float Form::ScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? float(screen->geometry().height()) * screenTwipsPerPixel(*screen) : 0.0f;
}

void Forms::Load(Form& form) {
    if (form.IsLoaded())
        return;
    loadedForms().push_back(&form);
    form.Form_Load();
}

void Forms::Unload(Form& form, std::int16_t mode) {
    if (!form.IsLoaded() || formsBeingUnloaded().count(&form) > 0)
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

int Forms::Count() {
    return int(loadedForms().size());
}

Form& Forms::At(int index) {
    return *loadedForms().at(std::size_t(index));
}

bool Forms::IsLoaded(const Form& form) {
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
