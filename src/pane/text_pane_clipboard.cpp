// Copy, cut and paste with the exact text beside plain text, the primary
// selection, and the context menu that offers them.
#include "pane/exact_text.h"
#include "pane/text_pane.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <algorithm>
#include <cstring>

namespace pane {

using namespace exact_text;

namespace {

// Units go out in the machine's byte order with no mark or terminator, three units as six bytes;
// fromUtf16Bytes() reads them the same way. The array holds its own copy, so text may go away.
QByteArray utf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()),
                      text.size() * qsizetype(sizeof(char16_t)));
}

// Expects an even number of bytes, which pastedText() checks. Copying bytes asks no alignment of
// the source.
QString fromUtf16Bytes(const QByteArray& bytes) {
    QString text(bytes.size() / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * sizeof(char16_t));
    return text;
}

// Prefers the exact form and returns it untouched, lone CR or LF included; line ends are made CR
// LF only in plain text.
QString pastedText(const QMimeData& source) {
    if (source.hasFormat(TextPane::exactTextMimeType)) {
        const QByteArray bytes = source.data(TextPane::exactTextMimeType);
        // An odd count cannot be whole UTF-16 units, so such data is passed over for the plain
        // text.
        if (bytes.size() % qsizetype(sizeof(char16_t)) == 0)
            return fromUtf16Bytes(bytes);
    }
    return withCrLfLineEnds(source.text());
}

} // namespace

// The caller owns the result; copy() and offerPrimarySelection() hand it on to the clipboard,
// which takes ownership.
QMimeData* TextPane::createMimeDataFromSelection() const {
    const QString text = selectedText();
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(exactTextMimeType, utf16Bytes(text));
    return data;
}

void TextPane::copy() const {
    // With nothing selected the clipboard keeps what it had.
    if (position_ != anchor_)
        QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void TextPane::cut() {
    if (position_ == anchor_)
        return;
    // Must come before the replacement, which removes the selected text that copy() reads.
    copy();
    replace(std::min(position_, anchor_), std::max(position_, anchor_), QString(),
            PaneUndo::Kind::other);
}

void TextPane::paste() {
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        insertWithinLimit(pastedText(*data));
}

// An empty selection does not clear the one offered earlier.
void TextPane::offerPrimarySelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (position_ != anchor_ && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

void TextPane::pastePrimarySelection() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    if (const QMimeData* data = clipboard->mimeData(QClipboard::Selection))
        insertWithinLimit(pastedText(*data));
}

// The entries are enabled by the state at this moment, so a menu is built for each showing. The
// pane is its parent, but a caller that wants it gone sooner has to delete it.
QMenu* TextPane::createStandardContextMenu() {
    auto* menu = new QMenu(this);
    const bool selected = position_ != anchor_;
    const auto add = [&](const char* text, QKeySequence::StandardKey key, const char* name,
                         bool enabled, auto slot) {
        // Looked up in the context of Qt's own text controls, so Qt's translations serve for the
        // labels.
        QString label = QCoreApplication::translate("QWidgetTextControl", text);
        const QKeySequence shortcut(key);
        // The part after the tab is shown as the shortcut but binds no key; the pane handles the
        // keys itself. UnknownKey gives an empty sequence and so no tab.
        if (!shortcut.isEmpty())
            label += u'\t' + shortcut.toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(QIcon::fromTheme(QString::fromLatin1(name)), label);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    add("&Undo", QKeySequence::Undo, "edit-undo", undo_.canUndo(), &TextPane::undo);
    add("&Redo", QKeySequence::Redo, "edit-redo", undo_.canRedo(), &TextPane::redo);
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, "edit-cut", selected, &TextPane::cut);
    add("&Copy", QKeySequence::Copy, "edit-copy", selected, &TextPane::copy);
    // A copy from a pane carries plain text beside the exact text, so this one test covers both.
    add("&Paste", QKeySequence::Paste, "edit-paste", clipboard && clipboard->hasText(),
        &TextPane::paste);
    add("Delete", QKeySequence::UnknownKey, "edit-delete", selected,
        [this] { deleteBy(QTextCursor::NextCharacter, PaneUndo::Kind::other); });
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, "select-all", !text_.isEmpty(),
        &TextPane::selectAll);
    return menu;
}

void TextPane::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // popup() returns at once, so the menu has to outlive this call and is deleted when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace pane
