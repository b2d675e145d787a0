// A multi-line text control whose model is exactly the string put into it. CR LF
// shows as a line break; every other control character shows as a visible
// placeholder and comes back as itself. Only the rows in view are laid out and
// drawn, so a full pane costs what a screenful does.
// Its members are defined in text_pane*.cpp, one file to each concern.
#pragma once

#include "pane/pane_rows.h"
#include "pane/pane_undo.h"
#include "platform/file_text.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QInputMethodEvent>
#include <QTextCursor>
#include <QTextLayout>
#include <map>
#include <memory>
#include <utility>

class QMenu;
class QMimeData;

namespace pane {

class TextPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Applies to typing and pasting only; CR LF counts two.
    static constexpr int maxLength = 65500;
    // Carries the exact text of a copy beside text/plain, between panes.
    static constexpr const char* exactTextMimeType = "application/x-tainoslov-exact-text";

    explicit TextPane(QWidget* parent = nullptr);
    ~TextPane() override;

    QString text() const { return text_; }
    void setText(const QString& text);
    // In UTF-16 units.
    int textLength() const { return int(text_.size()); }

    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }
    // How the text came from its file, and so goes back to one. A new text, set
    // by the program or typed into a pane emptied, is in the code page.
    platform::FileEncoding fileEncoding() const { return fileEncoding_; }
    void setFileEncoding(platform::FileEncoding encoding) { fileEncoding_ = encoding; }

    // Positions count UTF-16 units of Text(); the caret never stands inside CR LF or
    // a surrogate pair.
    int cursorPosition() const { return int(position_); }
    int anchorPosition() const { return int(anchor_); }
    void setSelection(int anchor, int position);
    void moveCursor(QTextCursor::MoveOperation operation,
                    QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
    QString selectedText() const;
    // Where the caret stands at position, in viewport coordinates.
    QRect cursorRect(int position) const;
    int positionAt(const QPoint& viewportPoint) const;
    void ensureVisible(int position);
    void ensureCursorVisible() { ensureVisible(cursorPosition()); }
    // Replaces the selection as a program's edit: no length limit.
    void insertPlainText(const QString& text);
    // Replaces a range as a paste does: line ends as CR LF, as much of text as
    // maxLength leaves room for.
    void replaceRange(int start, int end, const QString& text);
    QMenu* createStandardContextMenu();
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool isRedoAvailable() const { return undo_.canRedo(); }

public slots:
    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();
    void selectAll();

signals:
    void gotFocus();
    // Over the viewport, the frame or the scroll bar; at is in viewport pixels.
    void mouseMovedAt(QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Row {
        std::shared_ptr<QTextLayout> layout;
        qreal top = 0;
        int number = 0;
    };

    enum class SelectionUnit { character, word, line };

    // Beeps when text does not fit whole.
    void insertWithinLimit(const QString& text, PaneUndo::Kind kind = PaneUndo::Kind::other,
                           quint64 time = 0);
    void replace(qsizetype start, qsizetype end, const QString& text, PaneUndo::Kind kind,
                 quint64 time = 0);
    void apply(const PaneEdit& edit);
    void deleteBy(QTextCursor::MoveOperation operation, PaneUndo::Kind kind);
    void deleteToLineEnd();
    bool moveByKey(const QKeyEvent& event);
    bool editByKey(const QKeyEvent& event);
    void setCaret(qsizetype position, QTextCursor::MoveMode mode);
    void caretMoved();
    QMimeData* createMimeDataFromSelection() const;
    // The selection becomes what a middle click pastes, where the system has that.
    void offerPrimarySelection() const;
    void pastePrimarySelection();
    void selectUnitAt(const QPoint& viewportPoint, SelectionUnit unit);
    void selectWithMouse(const QPoint& viewportPoint);
    void scrollWhileDragging();
    void reportMouseMove(const QMouseEvent& event);
    void restartBlinking();

    PaneRows& rows() const;
    int rowOf(qsizetype position) const;
    bool hasRow(int row) const;
    qsizetype lastStopIn(int row) const;
    int topRow() const;
    qreal rowWidth() const;
    std::shared_ptr<QTextLayout> layoutRow(int row, bool withPreedit = false) const;
    void keepLayoutsBeside(const RowChange& change);
    void updateRows(int first, int last) const;
    void updateRowsBetween(qsizetype from, qsizetype to) const;
    void updateSelectionChange() const;
    qreal rowHeight(int row) const;
    qreal rowTop(int row) const;
    int rowsFittingFrom(int row, bool upwards) const;
    Row visibleRowAt(qreal y) const;
    qsizetype wordStartBefore(qsizetype position) const;
    qsizetype wordEndAfter(qsizetype position) const;
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;
    std::pair<qsizetype, qsizetype> lineAt(qsizetype position) const;
    std::pair<qsizetype, qsizetype> unitAt(qsizetype position) const;
    void movePage(bool down, QTextCursor::MoveMode mode);
    qsizetype verticalTarget(int rows);
    void updateScrollBar();

    QString text_;
    QString tag_;
    platform::FileEncoding fileEncoding_ = platform::FileEncoding::codePage;
    qsizetype position_ = 0;
    qsizetype anchor_ = 0;
    qreal desiredX_ = -1;
    // The caret and the selection as the viewport shows them.
    qsizetype paintedPosition_ = 0;
    qsizetype paintedAnchor_ = 0;
    QString preedit_;
    QList<QInputMethodEvent::Attribute> preeditAttributes_;
    int preeditCursor_ = 0;
    PaneUndo undo_;
    mutable GlyphAdvances advances_;
    mutable PaneRows rows_;
    // Laid-out rows by number, while the text is not replaced; an edit drops only
    // the rows it lays anew, a new width those it ends elsewhere.
    mutable std::map<int, std::shared_ptr<QTextLayout>> layouts_;
    QBasicTimer scanning_;
    QBasicTimer blink_;
    QBasicTimer dragScrolling_;
    bool caretShown_ = false;
    // What a mouse drag selects by, and the unit it started on.
    SelectionUnit selectingBy_ = SelectionUnit::character;
    qsizetype unitAnchorStart_ = 0;
    qsizetype unitAnchorEnd_ = 0;
    // Where and when the last double click was, for a third click to select the line.
    QPoint doubleClickPoint_;
    quint64 doubleClickTime_ = 0;
    bool awaitingThirdClick_ = false;
    QPoint dragPoint_;
};

} // namespace pane
