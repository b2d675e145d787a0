#include "forms/text_field.h"

#include <QAccessibleWidget>

namespace forms {

namespace {

// A password field as a screen reader meets it: named, editable, and empty
// whatever it holds, so that no count or caret place gives the length away.
class HiddenTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HiddenTextAccessible(TextField* field)
        : QAccessibleWidget(field, QAccessible::EditableText) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.passwordEdit = true;
        state.editable = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int /*startOffset*/, int /*endOffset*/) override {}
    void removeSelection(int /*selectionIndex*/) override {}
    void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    QString text(int /*startOffset*/, int /*endOffset*/) const override { return {}; }
    int characterCount() const override { return 0; }
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
    QString attributes(int /*offset*/, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        return {};
    }
};

bool isSecret(const QObject* object) {
    const auto* field = dynamic_cast<const TextField*>(object);
    return field && field->echoMode() != QLineEdit::Normal;
}

bool tellsTheText(QAccessible::Event type) {
    switch (type) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::ValueChanged:
        return true;
    default:
        return false;
    }
}

QAccessible::UpdateHandler& handlerBefore() {
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

// The line edit announces every edit with the text inserted and removed, the
// key in the clear; a secret field's edits stay unannounced. Every other
// event goes on as before, to the platform unless a handler was there first.
void passOnAllButSecretEdits(QAccessibleEvent* event) {
    if (tellsTheText(event->type()) && isSecret(event->object()))
        return;
    if (const QAccessible::UpdateHandler before = handlerBefore()) {
        before(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(passOnAllButSecretEdits);
}

// Without Q_OBJECT of its own the field's class is asked for as QLineEdit.
QAccessibleInterface* textFieldAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    return isSecret(object) ? new HiddenTextAccessible(dynamic_cast<TextField*>(object)) : nullptr;
}

} // namespace

TextField::TextField(QWidget* parent)
    : QLineEdit(parent), TwipsControl(static_cast<QWidget&>(*this)) {
    static const bool hiddenWhenSecret =
        (QAccessible::installFactory(textFieldAccessible),
         handlerBefore() = QAccessible::installUpdateHandler(passOnAllButSecretEdits), true);
    Q_UNUSED(hiddenWhenSecret);
}

} // namespace forms
