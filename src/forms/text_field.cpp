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

// Without Q_OBJECT of its own the field's class is asked for as QLineEdit.
QAccessibleInterface* textFieldAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    auto* field = dynamic_cast<TextField*>(object);
    if (!field || field->echoMode() == QLineEdit::Normal)
        return nullptr;
    return new HiddenTextAccessible(field);
}

} // namespace

TextField::TextField(QWidget* parent)
    : QLineEdit(parent), TwipsControl(static_cast<QWidget&>(*this)) {
    static const bool hiddenWhenSecret = (QAccessible::installFactory(textFieldAccessible), true);
    Q_UNUSED(hiddenWhenSecret);
}

} // namespace forms
