// A multi-line text control that gives back exactly the string put into it.
// CR LF shows as a line break; every other control character, and the few units
// the text document would take for its own structure, shows as a visible
// placeholder and comes back as itself.
#pragma once

#include "forms/twips.h"

#include <QPlainTextEdit>
#include <cstdint>

namespace forms {

class TextPane : public QPlainTextEdit, public TwipsControl {
    Q_OBJECT
public:
    // Applies to typing and pasting only; CR LF counts two.
    static constexpr int MaxLength = 65500;
    // Carries the exact text of a copy beside text/plain, between panes.
    static constexpr const char* ExactTextMimeType = "application/x-tainoslov-exact-text";

    explicit TextPane(QWidget* parent = nullptr);

    QString Text() const;
    void setText(const QString& text);
    // In UTF-16 units, without building the text.
    int TextLength() const;

    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

signals:
    void gotFocus();
    void mouseMoved(std::int16_t Button, std::int16_t Shift, float X, float Y);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Replaces the selection by as much of the exact text as MaxLength leaves room for.
    void insertWithinLimit(const QString& text);
    int selectedLength(const QTextCursor& cursor) const;
    void reportMouseMove(const QMouseEvent& event);

    QString tag_;
};

} // namespace forms
