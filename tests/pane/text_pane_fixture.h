// What the pane's test programs share: texts to put in, ways to type, select and
// paste as a user would, and a pane shown between other widgets.
#pragma once

#include "pane/text_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <initializer_list>

namespace text_pane_fixture {

using pane::TextPane;
using namespace Qt::Literals::StringLiterals;

inline QString allCodes() {
    QString text;
    for (int code = 0; code <= 255; ++code)
        text.append(QChar(char16_t(code)));
    return text;
}

inline QString units(std::initializer_list<char16_t> codes) {
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

// Grapheme clusters of several code points, each followed by more text.
inline QString accentedLetter() {
    return QStringLiteral("\u0435\u0301z");
}
inline QString familyEmoji() {
    return QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467!");
}
inline QString flagEmoji() {
    return QStringLiteral("\U0001F1FA\U0001F1F8!");
}

// Key presses that carry any text, Cyrillic and symbols included.
inline void type(TextPane& pane, const QString& text) {
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, &pane, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
}

// Places as the user steps over them: CR LF is one.
inline int unitsBefore(const QString& text, int place) {
    int units = 0;
    for (; place > 0; --place)
        units += text.mid(units, 2) == u"\r\n"_s ? 2 : 1;
    return units;
}

inline void selectDocumentRange(TextPane& pane, int anchor, int position) {
    const QString text = pane.text();
    pane.setSelection(unitsBefore(text, anchor), unitsBefore(text, position));
}

inline void putOnClipboardAsOtherProgram(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

inline void paste(TextPane& pane) {
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
}

inline void commitFromInputMethod(TextPane& pane, const QString& text, int replacementStart = 0,
                                  int replacementLength = 0) {
    QInputMethodEvent event;
    event.setCommitString(text, replacementStart, replacementLength);
    QApplication::sendEvent(&pane, &event);
}

// A pane in a shown, active window, between two other focusable widgets.
class ShownPane {
public:
    ShownPane() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(pane);
        layout->addWidget(after);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }

    QWidget window;
    QLineEdit* before = new QLineEdit;
    TextPane* pane = new TextPane;
    QLineEdit* after = new QLineEdit;
};

} // namespace text_pane_fixture
