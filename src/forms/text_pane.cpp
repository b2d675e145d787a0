#include "forms/text_pane.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>
#include <cstring>
#include <span>

namespace forms {

namespace {

// C0 controls but TAB, and DEL, show as their pictures from the Control Pictures
// block, with no mark: cipher output is full of them, and every change of format
// would cost a document fragment.
bool hasPicture(char16_t unit) {
    return (unit < 0x20 && unit != u'\t') || unit == 0x7F;
}

QChar pictureOf(char16_t unit) {
    return QChar(char16_t(unit == 0x7F ? 0x2421 : 0x2400 + unit));
}

bool isPicture(QChar character) {
    const char16_t unit = character.unicode();
    return (unit >= 0x2400 && unit <= 0x241F && unit != 0x2409) || unit == 0x2421;
}

QChar unitOfPicture(QChar picture) {
    return QChar(char16_t(picture.unicode() == 0x2421 ? 0x7F : picture.unicode() - 0x2400));
}

// A picture that stands for itself, typed or pasted as a character of its own.
constexpr int LiteralProperty = QTextFormat::UserProperty + 1;

// C1 controls, and the units that inserting into a text document would turn into
// paragraph or frame boundaries, have no picture: they show as U+FFFD carrying their
// code.
constexpr int RealCodeProperty = QTextFormat::UserProperty + 2;

bool needsCode(char16_t unit) {
    return (unit >= 0x80 && unit <= 0x9F) || unit == 0x2029 || unit == 0xFDD0 || unit == 0xFDD1;
}

QTextCharFormat formatWith(int property, const QVariant& value) {
    QTextCharFormat format;
    format.setProperty(property, value);
    return format;
}

bool isCrLfAt(QStringView text, qsizetype index) {
    return text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n';
}

// Writes an exact text into a document: CR LF as a block break, pictures for the C0
// controls within the plain runs, and marked runs for coded units and literal
// pictures.
class ExactTextWriter {
public:
    ExactTextWriter(QTextCursor& cursor, QStringView text) : cursor_(cursor), text_(text) {}

    void write() {
        qsizetype index = 0;
        while (index < text_.size()) {
            const QChar character = text_[index];
            if (isCrLfAt(text_, index)) {
                flushShown();
                cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
                index += 2;
            } else if (needsCode(character.unicode()) || isPicture(character)) {
                flushShown();
                index = writeMarkedRun(index);
            } else {
                shown_.append(hasPicture(character.unicode()) ? pictureOf(character.unicode())
                                                              : character);
                ++index;
            }
        }
        flushShown();
    }

private:
    void flushShown() {
        if (shown_.isEmpty())
            return;
        cursor_.insertText(shown_, QTextCharFormat());
        shown_.clear();
    }

    qsizetype writeMarkedRun(qsizetype start) {
        const QChar unit = text_[start];
        qsizetype end = start + 1;
        while (end < text_.size() && text_[end] == unit)
            ++end;
        if (needsCode(unit.unicode()))
            cursor_.insertText(QString(end - start, QChar::ReplacementCharacter),
                               formatWith(RealCodeProperty, int(unit.unicode())));
        else
            cursor_.insertText(QString(end - start, unit), formatWith(LiteralProperty, true));
        return end;
    }

    QTextCursor& cursor_;
    QStringView text_;
    QString shown_;
};

void appendExact(QString& text, QStringView shown, const QTextCharFormat& format) {
    const qsizetype start = text.size();
    text.append(shown);
    if (format.hasProperty(LiteralProperty))
        return;
    const QVariant code = format.property(RealCodeProperty);
    const std::span<QChar> written(text.data() + start, size_t(shown.size()));
    if (code.isValid()) {
        // A coded mark on any other character came with text typed next to a coded unit
        // through a path that let it take that format: it stands for itself.
        std::replace(written.begin(), written.end(), QChar(QChar::ReplacementCharacter),
                     QChar(char16_t(code.toInt())));
        return;
    }
    for (QChar& character : written) {
        if (isPicture(character))
            character = unitOfPicture(character);
    }
}

// Read from the fragments: the document's plain-text export would change U+00A0 and
// U+2028.
QString exactText(const QTextDocument& document, int from, int to) {
    QString text;
    text.reserve(to - from);
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int position = fragment.position();
            const int start = std::max(from, position);
            const int end = std::min(to, position + fragment.length());
            if (start < end) {
                const QString shown = fragment.text();
                appendExact(text, QStringView(shown).sliced(start - position, end - start),
                            fragment.charFormat());
            }
        }
        const int separator = block.position() + block.length() - 1;
        if (block.next().isValid() && separator >= from && separator < to)
            text.append(u"\r\n");
    }
    return text;
}

QString withCrLfLineEnds(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'\r' || text[index] == u'\n') {
            if (isCrLfAt(text, index))
                ++index;
            result.append(u"\r\n");
        } else {
            result.append(text[index]);
        }
    }
    return result;
}

QByteArray utf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()),
                      text.size() * qsizetype(sizeof(char16_t)));
}

QString fromUtf16Bytes(const QByteArray& bytes) {
    QString text(bytes.size() / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * sizeof(char16_t));
    return text;
}

QString pastedText(const QMimeData& source) {
    if (source.hasFormat(TextPane::ExactTextMimeType)) {
        const QByteArray bytes = source.data(TextPane::ExactTextMimeType);
        if (bytes.size() % qsizetype(sizeof(char16_t)) == 0)
            return fromUtf16Bytes(bytes);
    }
    return withCrLfLineEnds(source.text());
}

// The longest head of text within room units that splits neither a CR LF nor a
// surrogate pair.
QString fittingPart(const QString& text, int room) {
    if (text.size() <= room)
        return text;
    qsizetype length = std::max(room, 0);
    if (length > 0 && (isCrLfAt(text, length - 1) ||
                       (text[length - 1].isHighSurrogate() && text[length].isLowSurrogate())))
        --length;
    return text.left(length);
}

// What the text control itself would insert for a key press.
bool isTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

} // namespace

TextPane::TextPane(QWidget* parent)
    : QPlainTextEdit(parent), TwipsControl(static_cast<QWidget&>(*this)) {
    QFont paneFont(QStringLiteral("Courier New"));
    paneFont.setPointSize(12);
    paneFont.setWeight(QFont::Normal);
    paneFont.setStyleHint(QFont::TypeWriter);
    // A full pane of cipher output is one line of 65,500 characters in mixed scripts;
    // shaping it run by run would take most of the time the first paint costs.
    paneFont.setStyleStrategy(QFont::PreferNoShaping);
    setFont(paneFont);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, QColor(0, 0, 255));
    setPalette(colours);

    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);

    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);

    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setMouseTracking(true);
    verticalScrollBar()->installEventFilter(this);
}

QString TextPane::Text() const {
    return exactText(*document(), 0, document()->characterCount() - 1);
}

// Laying out a long line costs far more than building it, and the widget would do it
// several times here. Moving the caret to the start while the document is two empty
// lines, then filling the second and dropping the first one's break, keeps the caret
// still and changes the number of lines, so the layout is only marked stale until the
// next paint. Cursor moves inside an edit block skip the layout as well.
void TextPane::setText(const QString& text) {
    QTextDocument& target = *document();
    target.setUndoRedoEnabled(false);
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    cursor.setPosition(target.characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.endEditBlock();
    setTextCursor(QTextCursor(&target));
    cursor.beginEditBlock();
    ExactTextWriter(cursor, text).write();
    cursor.setPosition(0);
    cursor.deleteChar();
    cursor.endEditBlock();
    target.setUndoRedoEnabled(true);
}

// Every character of the document stands for one unit, every block break for CR LF.
int TextPane::TextLength() const {
    return document()->characterCount() - 1 + document()->blockCount() - 1;
}

int TextPane::selectedLength(const QTextCursor& cursor) const {
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    return end - start + document()->findBlock(end).blockNumber() -
           document()->findBlock(start).blockNumber();
}

void TextPane::insertWithinLimit(const QString& text) {
    QTextCursor cursor = textCursor();
    const QString fitting = fittingPart(text, MaxLength - TextLength() + selectedLength(cursor));
    if (fitting.isEmpty())
        return;
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    ExactTextWriter(cursor, fitting).write();
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextPane::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::InsertParagraphSeparator) ||
        event->matches(QKeySequence::InsertLineSeparator)) {
        insertWithinLimit(QStringLiteral("\r\n"));
        event->accept();
    } else if (isTypedText(*event)) {
        insertWithinLimit(event->text());
        event->accept();
    } else {
        QPlainTextEdit::keyPressEvent(event);
    }
}

void TextPane::inputMethodEvent(QInputMethodEvent* event) {
    if (event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    if (event->replacementLength() > 0) {
        QTextCursor cursor = textCursor();
        const int last = document()->characterCount() - 1;
        const int start = std::clamp(cursor.position() + event->replacementStart(), 0, last);
        cursor.setPosition(start);
        cursor.setPosition(std::min(start + event->replacementLength(), last),
                           QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    insertWithinLimit(event->commitString());
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&preedit);
    event->accept();
}

QMimeData* TextPane::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const QString text = exactText(*document(), cursor.selectionStart(), cursor.selectionEnd());
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(ExactTextMimeType, utf16Bytes(text));
    return data;
}

void TextPane::insertFromMimeData(const QMimeData* source) {
    insertWithinLimit(pastedText(*source));
}

// A press on the selection would start a drag that moves the text out of the pane.
void TextPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)) {
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
    }
    QPlainTextEdit::mousePressEvent(event);
}

void TextPane::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    emit gotFocus();
}

void TextPane::reportMouseMove(const QMouseEvent& event) {
    const QPoint at = viewport()->mapFromGlobal(event.globalPosition().toPoint());
    const float perPixel = twipsPerPixel(*this);
    emit mouseMoved(mouseButtonState(event.buttons()), shiftState(event.modifiers()),
                    float(at.x()) * perPixel, float(at.y()) * perPixel);
}

void TextPane::mouseMoveEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseMoveEvent(event);
    reportMouseMove(*event);
}

// Moves over the frame around the viewport.
bool TextPane::event(QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        reportMouseMove(static_cast<QMouseEvent&>(*event));
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

bool TextPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalScrollBar() && event->type() == QEvent::MouseMove)
        reportMouseMove(static_cast<QMouseEvent&>(*event));
    return QPlainTextEdit::eventFilter(watched, event);
}

} // namespace forms
