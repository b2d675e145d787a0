/*
 * Answers accessibility queries about a pane from the pane itself: PaneAccessible keeps no copy of
 * the text, caret or selection but asks the TextPane at each call, so nothing has to be kept in
 * step. Offsets are indexes into the exact text, while text handed out goes through readable
 * first. Edits go to replaceRange and caret moves to setSelection, the pane's own paths. Qt
 * reaches this through paneInterface, which installPaneAccessibility registers.
 */
#include "pane/pane_accessible.h"

#include "pane/exact_text.h"
#include "pane/text_pane.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <algorithm>

namespace pane {

namespace {

class PaneAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit PaneAccessible(TextPane* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

    // Each text interface is a separate base with its own address inside the object, so the cast
    // to that base must come before the pointer becomes void*; a plain this would point at the
    // wrong part.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return exact_text::readable(pane().text());
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || selectionCount() == 0)
            return;
        *start = std::min(pane().anchorPosition(), pane().cursorPosition());
        *end = std::max(pane().anchorPosition(), pane().cursorPosition());
    }
    int selectionCount() const override {
        return pane().anchorPosition() != pane().cursorPosition() ? 1 : 0;
    }
    void addSelection(int start, int end) override { pane().setSelection(start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            pane().setSelection(pane().cursorPosition(), pane().cursorPosition());
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            pane().setSelection(start, end);
    }

    int cursorPosition() const override { return pane().cursorPosition(); }
    void setCursorPosition(int position) override { pane().setSelection(position, position); }

    QString text(int start, int end) const override {
        const QString& all = pane().text();
        start = std::clamp(start, 0, int(all.size()));
        // Takes the clamped start as its lower bound, so the length is never negative: in 10
        // units, 12 to 5 becomes 10 to 10, an empty string.
        end = std::clamp(end, start, int(all.size()));
        return exact_text::readable(QStringView(all).sliced(start, end - start));
    }
    int characterCount() const override { return pane().textLength(); }

    QRect characterRect(int offset) const override {
        const QRect here = pane().cursorRect(offset);
        const QRect next = pane().cursorRect(std::min(offset + 1, pane().textLength()));
        // The width is the distance between the caret places before and after the character. Where
        // the next place is on another row, or is the same place at the end of the text, it is 1
        // rather than 0 or less.
        const int width = next.top() == here.top() ? std::max(next.left() - here.left(), 1) : 1;
        const QRect inViewport(here.topLeft(), QSize(width, here.height()));
        return inViewport.translated(pane().viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint inViewport = pane().viewport()->mapFromGlobal(point);
        if (!pane().viewport()->rect().contains(inViewport))
            return -1;
        return pane().positionAt(inViewport);
    }

    void scrollToSubstring(int start, int) override { pane().ensureVisible(start); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = std::max(offset, pane().textLength());
        return QString();
    }

    void deleteText(int start, int end) override { pane().replaceRange(start, end, QString()); }
    void insertText(int offset, const QString& text) override {
        pane().replaceRange(offset, offset, text);
    }
    void replaceText(int start, int end, const QString& text) override {
        pane().replaceRange(start, end, text);
    }

private:
    TextPane& pane() const { return *static_cast<TextPane*>(widget()); }
};

// Qt also asks with the names of base classes, so nullptr for another name lets it look further.
// The match on the name is what makes the static_cast valid.
QAccessibleInterface* paneInterface(const QString& className, QObject* object) {
    if (className != QLatin1String(TextPane::staticMetaObject.className()))
        return nullptr;
    return new PaneAccessible(static_cast<TextPane*>(object));
}

} // namespace

void installPaneAccessibility() {
    // A static local is initialised once, so the factory is registered a single time however many
    // panes call this.
    static const bool installed = [] {
        QAccessible::installFactory(paneInterface);
        return true;
    }();
    (void)installed;
}

} // namespace pane
