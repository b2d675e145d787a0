/*
 * Holds a text exactly, control characters included, in an editor whose document cannot store all
 * of them as they are. ExactTextWriter turns text into blocks and marked placeholder glyphs, and
 * exactText turns them back. Typed keys, committed input-method text and pastes go through
 * insertWithinLimit, which cuts them to the room left under MaxLength, while setText replaces the
 * document whole. Lengths count a block break as two units, CR and LF, though it takes one
 * document position.
 */
#include "platform/text_pane.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The real code of a placeholder character.
constexpr int RealCodeProperty = QTextFormat::UserProperty + 1;

// Control characters, and the units that inserting into a text document would turn
// into paragraph or frame boundaries.
bool needsPlaceholder(char16_t unit) {
    // A tab stays plain, but a lone CR or LF needs a placeholder: only the pair becomes a block
    // break.
    return (unit < 0x20 && unit != u'\t') || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2029 ||
           unit == 0xFDD0 || unit == 0xFDD1;
}

// Code 0x01 shows as U+2401 and 0x7F as U+2421. The rest share the replacement character, so the
// glyph alone cannot give the code back; the format property does.
QChar glyphOf(char16_t unit) {
    if (unit < 0x20)
        return QChar(char16_t(0x2400 + unit));
    if (unit == 0x7F)
        return QChar(char16_t(0x2421));
    return QChar(QChar::ReplacementCharacter);
}

QTextCharFormat placeholderFormat(char16_t unit) {
    QTextCharFormat format;
    format.setProperty(RealCodeProperty, int(unit));
    return format;
}

// The index must lie inside the text; only the unit after it is checked against the end.
bool isCrLfAt(QStringView text, qsizetype index) {
    return text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n';
}

// Writes an exact text into a document: CR LF as a block break, each run of one
// control code as placeholders marked with it, everything else as plain text.
class ExactTextWriter {
public:
    ExactTextWriter(QTextCursor& cursor, QStringView text) : cursor_(cursor), text_(text) {}

    void write() {
        // Plain text piles up from plainStart_ until something special ends it. For "ab", CR LF,
        // two 0x01 and "c", this writes "ab", a block break, one run of two placeholders, then
        // "c".
        qsizetype index = 0;
        while (index < text_.size()) {
            if (isCrLfAt(text_, index)) {
                flushPlain(index);
                // Fresh formats keep the new block from inheriting a placeholder's mark.
                cursor_.insertBlock(QTextBlockFormat(), plain_);
                index += 2;
                plainStart_ = index;
            } else if (needsPlaceholder(text_[index].unicode())) {
                flushPlain(index);
                index = writePlaceholders(index);
                plainStart_ = index;
            } else {
                ++index;
            }
        }
        flushPlain(text_.size());
    }

private:
    void flushPlain(qsizetype end) {
        if (end > plainStart_)
            cursor_.insertText(text_.sliced(plainStart_, end - plainStart_).toString(), plain_);
    }

    qsizetype writePlaceholders(qsizetype start) {
        const QChar unit = text_[start];
        qsizetype end = start + 1;
        // The run stops before a CR that opens a CR LF: CR CR LF gives one placeholder and one
        // block break.
        while (end < text_.size() && text_[end] == unit && !isCrLfAt(text_, end))
            ++end;
        cursor_.insertText(QString(end - start, glyphOf(unit.unicode())),
                           placeholderFormat(unit.unicode()));
        return end;
    }

    QTextCursor& cursor_;
    QStringView text_;
    const QTextCharFormat plain_;
    qsizetype plainStart_ = 0;
};

// A marked character that is not its code's glyph was typed next to a placeholder
// by a path that let it take the placeholder's format: it stands for itself.
void appendExact(QString& text, const QTextFragment& fragment, int offset, int count) {
    const QString shown = fragment.text();
    const QStringView part = QStringView(shown).sliced(offset, count);
    const QVariant code = fragment.charFormat().property(RealCodeProperty);
    if (!code.isValid()) {
        text.append(part);
        return;
    }
    const QChar real(char16_t(code.toInt()));
    const QChar glyph = glyphOf(real.unicode());
    for (const QChar character : part)
        text.append(character == glyph ? real : character);
}

// Read from the fragments: the document's plain-text export would change U+00A0 and
// U+2028.
QString exactText(const QTextDocument& document, int from, int to) {
    // The range from..to is in document positions, with to left out. Blocks "ab" and "c" start at
    // 0 and 3, with the break at 2, so 0..4 reads "ab", CR LF, "c".
    QString text;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start < end)
                appendExact(text, fragment, start - fragment.position(), end - start);
        }
        // A block's length includes its closing separator; the last block has one too, but it is
        // no part of the text.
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
        // A lone CR, a lone LF and a CR LF pair each become one CR LF; the skip keeps a pair from
        // counting twice.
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
        // The exact format comes first because it keeps lone CRs and LFs that the plain text route
        // would turn into line ends. An odd byte count cannot be UTF-16, so it falls back to the
        // plain text.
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
    // Room is negative when the document already exceeds the limit, and then nothing fits. With
    // room 3, "ab" CR LF is cut to "ab", not left with a stray CR.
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
    // Tested before the modifiers, so that a format character such as a zero-width joiner is
    // accepted even when typed with Ctrl held.
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Compared for equality, so Ctrl+Alt, which some layouts use to type characters, still counts
    // as typing.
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

    // Without tracking, moves arrive only while a button is held. The scroll bar is a widget of
    // its own, so its moves are picked up by eventFilter.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setMouseTracking(true);
    verticalScrollBar()->installEventFilter(this);
}

QString TextPane::Text() const {
    return exactText(*document(), 0, document()->characterCount() - 1);
}

void TextPane::setText(const QString& text) {
    QTextDocument& target = *document();
    // Switching undo off also clears its history, so the user cannot step back to the text that
    // was here before.
    target.setUndoRedoEnabled(false);
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    ExactTextWriter(cursor, text).write();
    cursor.endEditBlock();
    target.setUndoRedoEnabled(true);
    setTextCursor(QTextCursor(&target));
}

// Every character of the document stands for one unit, every block break for CR LF.
int TextPane::TextLength() const {
    // The document counts a final separator that is not text, hence the first -1. Blocks "ab" and
    // "c" give 5 - 1 + 2 - 1 = 5 units.
    return document()->characterCount() - 1 + document()->blockCount() - 1;
}

int TextPane::selectedLength(const QTextCursor& cursor) const {
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // Each block boundary inside the selection adds one, for the second unit of its CR LF.
    return end - start + document()->findBlock(end).blockNumber() -
           document()->findBlock(start).blockNumber();
}

void TextPane::insertWithinLimit(const QString& text) {
    QTextCursor cursor = textCursor();
    // The selection is about to be replaced, so its length counts as room. When nothing fits, the
    // selection stays as it is.
    const QString fitting = fittingPart(text, MaxLength - TextLength() + selectedLength(cursor));
    if (fitting.isEmpty())
        return;
    // One edit block makes the removal and the insertion a single undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    ExactTextWriter(cursor, fitting).write();
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextPane::keyPressEvent(QKeyEvent* event) {
    // Both kinds of line break are stored as CR LF.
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
    // The replaced range is relative to the cursor: at position 5, start -2 and length 2 select 3
    // to 5. Once selected, it is replaced by the insertion below and counted as room.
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
    // The base class gets only the unfinished text; given the commit string as well, it would
    // insert that a second time, past the limit.
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&preedit);
    event->accept();
}

QMimeData* TextPane::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const QString text = exactText(*document(), cursor.selectionStart(), cursor.selectionEnd());
    auto* data = new QMimeData;
    // Other programs read the plain text; the second format lets a paste here restore it unit for
    // unit.
    data->setText(text);
    data->setData(ExactTextMimeType, utf16Bytes(text));
    return data;
}

void TextPane::insertFromMimeData(const QMimeData* source) {
    insertWithinLimit(pastedText(*source));
}

// A press on the selection would start a drag that moves the text out of the pane.
void TextPane::mousePressEvent(QMouseEvent* event) {
    // Shift+click extends the selection, so that one must survive the press.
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
    // The event may come from the viewport, the frame or the scroll bar, so the global position is
    // the common ground. Over the frame or the bar, the result can be negative or beyond the
    // viewport's size.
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
    // The move is only observed and still reaches the scroll bar, so dragging its slider works.
    if (watched == verticalScrollBar() && event->type() == QEvent::MouseMove)
        reportMouseMove(static_cast<QMouseEvent&>(*event));
    return QPlainTextEdit::eventFilter(watched, event);
}

} // namespace platform
