/*
 * Drives a TextPane through keys, clipboard, input method events, mouse and accessibility
 * interface, and checks that its text stays exact to the code while controls are shown as
 * placeholders. Two ways of counting are in use: the pane's own positions and lengths count UTF-16
 * units, so CR LF is two, while rows that go through selectDocumentRange count CR LF as one place,
 * which unitsBefore converts. Tests of the text alone use a bare pane; those that need focus,
 * layout or a visible window build a ShownPane and must wait for ready() first.
 */
#include "forms/text_pane.h"
#include "test_main.h"

#include <QAccessible>
#include <QClipboard>
#include <QDrag>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <memory>
#include <random>

using forms::TextPane;
using namespace Qt::Literals::StringLiterals;

namespace {

// LF (10) and CR (13) are not neighbours here, so the text holds no CR LF and its 256 places are
// also 256 units.
QString allCodes() {
    QString text;
    for (int code = 0; code <= 255; ++code)
        text.append(QChar(char16_t(code)));
    return text;
}

// Random codes 1-255, as a cipher run leaves them.
QString cipherLike(int length) {
    // The seed is fixed, so a text that fails comes back on the next run.
    std::mt19937 generator(1251);
    std::uniform_int_distribution<int> code(1, 255);
    QString text;
    for (int index = 0; index < length; ++index)
        text.append(QChar(char16_t(code(generator))));
    return text;
}

// Takes raw UTF-16 units, because a lone surrogate cannot be written as an escape in a string
// literal.
QString units(std::initializer_list<char16_t> codes) {
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

QString filler(int length) {
    return QString(length, u'a');
}

// What the pane shows, as a screen reader reads it: its lines, one per CR LF.
QString shownLines(TextPane& pane) {
    // Text() returns the real codes, so the placeholders can be seen only from outside, here
    // through the accessibility interface. The pane must have one, since the result is used
    // without a check.
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&pane)->textInterface();
    return text->text(0, text->characterCount()).replace(u"\r\n"_s, u"\n"_s);
}

// Key presses that carry any text, Cyrillic and symbols included.
void type(TextPane& pane, const QString& text) {
    // With Key_unknown the event's text is all the pane can go by. A surrogate pair would arrive
    // as two events, one for each half.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, &pane, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

// Places as the user steps over them: CR LF is one.
int unitsBefore(const QString& text, int place) {
    // Turns a number of steps into an index in UTF-16 units. In "a\r\nb" place 2 lies behind the
    // line break: 1 for the letter and 2 for CR LF give index 3.
    int units = 0;
    for (; place > 0; --place)
        units += text.mid(units, 2) == u"\r\n"_s ? 2 : 1;
    return units;
}

// Anchor and position are given in places and may be equal, which sets a bare caret. The current
// text is needed for the conversion, so setText must come first.
void selectDocumentRange(TextPane& pane, int anchor, int position) {
    const QString text = pane.Text();
    pane.setSelection(unitsBefore(text, anchor), unitsBefore(text, position));
}

void putOnClipboardAsOtherProgram(const QString& text) {
    // Carries plain text and nothing else, as a foreign program would leave it; the clipboard
    // takes ownership of the object.
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void paste(TextPane& pane) {
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
}

void commitFromInputMethod(TextPane& pane, const QString& text, int replacementStart = 0,
                           int replacementLength = 0) {
    // The replacement start is relative to the caret, as Qt defines it; with both defaults at 0
    // the commit replaces nothing by range and just inserts.
    QInputMethodEvent event;
    event.setCommitString(text, replacementStart, replacementLength);
    QApplication::sendEvent(&pane, &event);
}

// A pane in a shown, active window, between two other focusable widgets.
class ShownPane {
public:
    // Adding the widgets to the layout makes them children of the window, which deletes them; the
    // plain pointers below own nothing. The order of adding places one focusable widget on either
    // side of the pane.
    ShownPane() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(pane);
        layout->addWidget(after);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
    }
    // Focus, key and painting checks depend on the window being active, so a test must see true
    // here before it goes on.
    bool ready() { return QTest::qWaitForWindowActive(&window); }

    QWidget window;
    QLineEdit* before = new QLineEdit;
    TextPane* pane = new TextPane;
    QLineEdit* after = new QLineEdit;
};

class MouseMoveCounter : public QObject {
public:
    int moves = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove)
            ++moves;
        // The base class answers false, so the event is counted and still reaches its receiver.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestTextPane : public QObject {
    Q_OBJECT

private slots:
    void textComesBackExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("every code 0-255") << allCodes();
        QTest::newRow("lone CR") << QStringLiteral("a\rb");
        QTest::newRow("lone LF") << QStringLiteral("a\nb");
        // The first CR is a control of its own and only the second joins the LF; a greedy reading
        // would lose or move one.
        QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb");
        QTest::newRow("LF CR") << QStringLiteral("a\n\rb");
        QTest::newRow("CR LF LF") << QStringLiteral("a\r\n\nb");
        QTest::newRow("CR LF at start") << QStringLiteral("\r\nab");
        QTest::newRow("CR LF at end") << QStringLiteral("ab\r\n");
        QTest::newRow("only CR LFs") << QStringLiteral("\r\n\r\n");
        QTest::newRow("runs of one control") << QStringLiteral("\n\n\n\x01\x01\r\r\r\n");
        QTest::newRow("NUL") << units({0, 0, 0});
        QTest::newRow("no-break space") << QStringLiteral("a\u00A0b");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b");
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b");
        QTest::newRow("frame marks") << QStringLiteral("a\uFDD0b\uFDD1c");
        QTest::newRow("object replacement") << QStringLiteral("a\uFFFCb");
        QTest::newRow("tab") << QStringLiteral("a\tb\t");
        QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b");
        // Half a pair is no valid character, but the pane must still give back the unit it was
        // given.
        QTest::newRow("lone surrogates") << units({0xD800, u'x', 0xDC00});
        // The text holds the very characters that stand in for controls, next to real controls.
        // Turning each picture back into its control by its looks alone would change the text.
        QTest::newRow("placeholder look-alikes")
            << QStringLiteral("\u240A\n\u240A\u240D\r\u2421\x7F\uFFFD\x85\uFFFD\u2409\t\u2400");
        QTest::newRow("cipher-like") << cipherLike(TextPane::MaxLength);
    }
    void textComesBackExactly() {
        QFETCH(QString, text);
        TextPane pane;
        // The earlier text leaves a line break and a placeholder behind, of which the second
        // setText must keep nothing.
        pane.setText(QStringLiteral("previous\r\n\x01"));
        pane.setText(text);
        QCOMPARE(pane.Text(), text);
        QCOMPARE(pane.TextLength(), text.size());
    }

    void setTextPutsTheCaretAtTheStart() {
        TextPane pane;
        pane.setText(QStringLiteral("old\r\ntext"));
        // Moves the caret away from the start first, so that its return there can only come from
        // setText.
        pane.moveCursor(QTextCursor::End);
        pane.setText(QStringLiteral("a\r\nb\n"));
        type(pane, QStringLiteral("x"));
        QCOMPARE(pane.Text(), QStringLiteral("xa\r\nb\n"));
    }

    // The maximum binds typing and pasting; a text set by the program may be longer and must not
    // be cut.
    void setTextIsNotLimited() {
        const QString text = filler(TextPane::MaxLength + 10);
        TextPane pane;
        pane.setText(text);
        QCOMPARE(pane.TextLength(), text.size());
    }

    void controlsShowAsPlaceholders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CR LF is a line break") << QStringLiteral("ab\r\ncd") << "ab\ncd";
        QTest::newRow("lone CR and LF") << QStringLiteral("a\rb\nc") << "a\u240Db\u240Ac";
        QTest::newRow("NUL, DEL") << units({0, 0x7F}) << "\u2400\u2421";
        // The controls from 0x80 to 0x9F have no pictures of their own and share the replacement
        // character, so what is shown does not tell them apart though Text() must.
        QTest::newRow("C1") << QStringLiteral("\x80\x9F") << "\uFFFD\uFFFD";
        QTest::newRow("tab stays a tab") << QStringLiteral("a\tb") << "a\tb";
        // Only the last CR belongs to the line break; the one before it is shown as a picture at
        // the end of the first line.
        QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << "a\u240D\nb";
    }
    void controlsShowAsPlaceholders() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        TextPane pane;
        pane.setText(text);
        QCOMPARE(shownLines(pane), shown);
    }

    void enterInsertsCrLf_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        // A QPlainTextEdit puts in a line separator for Shift+Return; here it has to be CR LF like
        // the others.
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    }
    void enterInsertsCrLf() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TextPane pane;
        QTest::keyClicks(&pane, QStringLiteral("ab"));
        QTest::keyClick(&pane, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyClicks(&pane, QStringLiteral("c"));
        QCOMPARE(pane.Text(), QStringLiteral("ab\r\nc"));
        // Two letters, CR, LF and one letter: the line break counts as two units.
        QCOMPARE(pane.TextLength(), 5);
    }

    void typingNextToPlaceholdersTypesPlainText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("after") << QStringLiteral("\n") << 1 << 1 << "ab"
                               << "\nab";
        QTest::newRow("before, at block start") << QStringLiteral("\x01z") << 0 << 0 << "ab"
                                                << "ab\x01z";
        // The typed character looks just like the placeholder in front of it and must still be
        // stored as itself, not as a second LF.
        QTest::newRow("look-alike after its control") << QStringLiteral("\n") << 1 << 1 << "\u240A"
                                                      << "\n\u240A";
        QTest::newRow("over selected placeholders") << QStringLiteral("x\x01\x02y") << 1 << 3 << "z"
                                                    << "xzy";
        // Places 0 to 2 cover the x and the first control; the second control, right behind the
        // selection, must survive.
        QTest::newRow("over a selection ending at a placeholder")
            << QStringLiteral("x\x01\x02y") << 0 << 2 << "z"
            << "z\x02y";
    }
    void typingNextToPlaceholdersTypesPlainText() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        TextPane pane;
        pane.setText(text);
        selectDocumentRange(pane, anchor, position);
        type(pane, typed);
        QCOMPARE(pane.Text(), expected);

        // The same case again through an input method: the text and the selection are set anew,
        // because the typing above has changed both.
        pane.setText(text);
        selectDocumentRange(pane, anchor, position);
        commitFromInputMethod(pane, typed);
        QCOMPARE(pane.Text(), expected);
    }

    void textInsertedByTheWidgetsOwnCallsIsPlain_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inserted");
        // The three texts end in a control shown by its picture, in one shown by the replacement
        // character, and in a picture that is real text. Whatever the pane remembers about that
        // last character must not pass to the inserted ones.
        QTest::newRow("after a pictured control") << QStringLiteral("\n") << "ab";
        QTest::newRow("after a coded control") << QStringLiteral("\x85") << "ab";
        QTest::newRow("after a literal picture") << QStringLiteral("\u240A") << "ab";
        // A TAB is shown as a tab, so this picture stands for no control and can only be literal
        // text.
        QTest::newRow("the picture of TAB, which has none") << QStringLiteral("x") << "\u2409";
    }
    void textInsertedByTheWidgetsOwnCallsIsPlain() {
        QFETCH(QString, text);
        QFETCH(QString, inserted);
        TextPane pane;
        pane.setText(text);
        pane.moveCursor(QTextCursor::End);
        pane.insertPlainText(inserted);
        QCOMPARE(pane.Text(), text + inserted);
    }

    void inputMethodReplacesTheRangeItNames() {
        TextPane pane;
        pane.setText(QStringLiteral("\x01xy"));
        pane.moveCursor(QTextCursor::End);
        // The caret stands at 3, so start -2 and length 1 name the unit at 1, the x, and not the
        // control before it.
        commitFromInputMethod(pane, QStringLiteral("Z"), -2, 1);
        QCOMPARE(pane.Text(), QStringLiteral("\x01Zy"));
    }

    void deletingAndUndoingAroundPlaceholders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("afterDelete");
        // In these rows equal anchor and position mean a bare caret, and both count CR LF as one.
        QTest::newRow("Backspace over a lone CR")
            << QStringLiteral("a\rb") << 2 << 2 << int(Qt::Key_Backspace) << "ab";
        QTest::newRow("Delete before a lone LF")
            << QStringLiteral("a\nb") << 0 << 0 << int(Qt::Key_Delete) << "\nb";
        // Three like controls side by side: the press must remove exactly one of them.
        QTest::newRow("Delete inside a run")
            << QStringLiteral("\x02\x02\x02") << 1 << 1 << int(Qt::Key_Delete) << "\x02\x02";
        // Place 2 lies behind the line break, at index 3; a single Backspace must take CR and LF
        // together.
        QTest::newRow("Backspace over CR LF")
            << QStringLiteral("\x01\r\n\x02") << 2 << 2 << int(Qt::Key_Backspace) << "\x01\x02";
        // Places 1 to 6 are the units from 1 up to 7, because the CR LF inside counts once as a
        // place and twice as units.
        QTest::newRow("Delete of a mixed selection")
            << QStringLiteral("a\x01\r\n\r\x7F\x85z") << 1 << 6 << int(Qt::Key_Delete) << "az";
        QTest::newRow("Delete of everything")
            << allCodes() << 0 << int(allCodes().size()) << int(Qt::Key_Delete) << "";
    }
    void deletingAndUndoingAroundPlaceholders() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(int, key);
        QFETCH(QString, afterDelete);
        TextPane pane;
        pane.setText(text);
        selectDocumentRange(pane, anchor, position);
        QTest::keyClick(&pane, Qt::Key(key));
        QCOMPARE(pane.Text(), afterDelete);
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
        // Undo must bring back the original controls and not the characters that were shown for
        // them.
        QCOMPARE(pane.Text(), text);
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pane.Text(), afterDelete);
        QCOMPARE(pane.TextLength(), afterDelete.size());
    }

    void undoingTypingNextToAPlaceholder() {
        TextPane pane;
        pane.setText(QStringLiteral("\r"));
        pane.moveCursor(QTextCursor::End);
        QTest::keyClicks(&pane, QStringLiteral("ab"));
        // Three edits in all, two letters and one line break; the line break is one step although
        // it is two units, so three undos suffice.
        QTest::keyClick(&pane, Qt::Key_Return);
        pane.undo();
        pane.undo();
        pane.undo();
        QCOMPARE(pane.Text(), QStringLiteral("\r"));
        pane.redo();
        pane.redo();
        pane.redo();
        QCOMPARE(pane.Text(), QStringLiteral("\rab\r\n"));
    }

    // Setting a text also drops the history: undo must not bring the first text back.
    void setTextIsNotUndone() {
        TextPane pane;
        pane.setText(QStringLiteral("first"));
        pane.setText(QStringLiteral("second"));
        pane.undo();
        QCOMPARE(pane.Text(), QStringLiteral("second"));
    }

    void pastedTextOfOtherProgramsGetsCrLf_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LF") << QStringLiteral("a\nb\n") << "a\r\nb\r\n";
        QTest::newRow("CR") << QStringLiteral("a\rb\r") << "a\r\nb\r\n";
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << "a\r\nb";
        // Read from the left, LF is a break of its own and the CR after it another, so two CR LF
        // come out.
        QTest::newRow("LF CR is two") << QStringLiteral("a\n\rb") << "a\r\n\r\nb";
        // The first CR stands alone and the second joins the LF, so this gives two breaks and not
        // three.
        QTest::newRow("CR CR LF is two") << QStringLiteral("\r\r\n") << "\r\n\r\n";
        QTest::newRow("other controls stay") << QStringLiteral("\x01\t\x7F") << "\x01\t\x7F";
    }
    void pastedTextOfOtherProgramsGetsCrLf() {
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        TextPane pane;
        // The brackets frame the selected control: the paste must replace it and leave both of
        // them in place.
        pane.setText(QStringLiteral("[\x01]"));
        selectDocumentRange(pane, 1, 2);
        putOnClipboardAsOtherProgram(pasted);
        paste(pane);
        QCOMPARE(pane.Text(), "[" + expected + "]");
        // The 2 are the brackets; the length must count the line breaks as converted, not as
        // pasted.
        QCOMPARE(pane.TextLength(), expected.size() + 2);
    }

    void copyAndPasteBetweenPanesKeepTheExactText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("copied");
        const QString codes = allCodes();
        QTest::newRow("every code") << codes << 0 << int(codes.size()) << codes;
        // Places 0 to 4 are CR LF, CR, CR LF and LF, which is the whole text of six units.
        QTest::newRow("lone CR and LF")
            << QStringLiteral("\r\n\r\r\n\n") << 0 << 4 << "\r\n\r\r\n\n";
        // Places 1 to 6 run from index 1 to 7, from the b through the line break and the paragraph
        // separator, which is ordinary text here and no line end.
        QTest::newRow("part across a block break")
            << QStringLiteral("ab\x01\r\n\x02\u2029cd") << 1 << 6 << "b\x01\r\n\x02\u2029";
        QTest::newRow("part inside a run") << QStringLiteral("\n\n\n\n") << 1 << 3 << "\n\n";
        QTest::newRow("up to a line end") << QStringLiteral("ab\r\ncd") << 0 << 2 << "ab";
        // Selecting from place 2 to 3 takes the line break alone, and it must be copied as both
        // its units.
        QTest::newRow("from a line end") << QStringLiteral("ab\r\ncd") << 2 << 3 << "\r\n";
    }
    void copyAndPasteBetweenPanesKeepTheExactText() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, copied);
        TextPane source;
        TextPane target;
        source.setText(text);
        selectDocumentRange(source, anchor, position);
        QTest::keyClick(&source, Qt::Key_C, Qt::ControlModifier);
        // Other programs get the exact text as well. The same lone CR or LF pasted from a foreign
        // program becomes CR LF, so the pane has to tell a copy made by a pane from plain text.
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        paste(target);
        QCOMPARE(target.Text(), copied);
        QCOMPARE(source.Text(), text);
    }

    void cutMovesTheExactText() {
        const QString text = QStringLiteral("a\r\x01\r\nb");
        TextPane source;
        TextPane target;
        source.setText(text);
        // Places 1 to 4 are the indices 1 to 5: a lone CR, a control and a CR LF, which must
        // arrive in the other pane unchanged.
        selectDocumentRange(source, 1, 4);
        QTest::keyClick(&source, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(source.Text(), QStringLiteral("ab"));
        paste(target);
        QCOMPARE(target.Text(), QStringLiteral("\r\x01\r\n"));
    }

    void typingAndPastingStopAtMaxLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The rows are built from the limit itself, so they hold if it is changed. A selection
        // counts as free room, since the input replaces it.
        const int max = TextPane::MaxLength;
        const QString nearlyFull = filler(max - 1);
        const QString full = filler(max);
        QTest::newRow("a key that fits") << nearlyFull << max - 1 << max - 1 << "type"
                                         << "b" << nearlyFull + "b";
        QTest::newRow("a key in a full pane") << full << max << max << "type"
                                              << "b" << full;
        // One unit is free and a line break needs two, so the key does nothing; half a break would
        // leave a lone CR.
        QTest::newRow("Enter needs two") << nearlyFull << 0 << 0 << "enter"
                                         << "" << nearlyFull;
        QTest::newRow("a key over a selection") << full << 0 << 1 << "type"
                                                << "b"
                                                << "b" + full.mid(1);
        // One unit is free for two letters: the first is taken and the second is dropped, where a
        // refusal of the whole commit would also have kept the limit.
        QTest::newRow("an input method commit is cut")
            << nearlyFull << max - 1 << max - 1 << "commit"
            << "bc" << nearlyFull + "b";
        QTest::newRow("a paste is cut") << filler(max - 3) << 0 << 0 << "paste"
                                        << "bcdef"
                                        << "bcd" + filler(max - 3);
        // Three units are free and the paste becomes b, c, CR, LF, d. The CR would still fit but
        // its LF would not, so the break is left out whole, and the d behind it as well.
        QTest::newRow("a paste does not split CR LF") << filler(max - 3) << 0 << 0 << "paste"
                                                      << "bc\nd"
                                                      << "bc" + filler(max - 3);
        // One unit is free and the character needs two, so nothing is pasted.
        QTest::newRow("a paste does not split a surrogate pair") << nearlyFull << 0 << 0 << "paste"
                                                                 << "\U0001F600" << nearlyFull;
        // The text is exactly full. The selected line break is one place, from max - 2 to max - 1,
        // but frees two units.
        QTest::newRow("a selected CR LF makes room for two") << filler(max - 2) + "\r\n"
                                                             << max - 2 << max - 1 << "paste"
                                                             << "bc" << filler(max - 2) + "bc";
        // The pasted text is five units too long and the whole old text is selected, so its first
        // max units remain: the b and max - 1 letters a.
        QTest::newRow("a full paste over a selection")
            << full << 0 << max << "paste" << filler(max + 5).replace(0, 1, "b")
            << "b" + filler(max - 1);
    }
    void typingAndPastingStopAtMaxLength() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        TextPane pane;
        pane.setText(text);
        selectDocumentRange(pane, anchor, position);
        if (how == "type") {
            type(pane, input);
        } else if (how == "enter") {
            QTest::keyClick(&pane, Qt::Key_Return);
        } else if (how == "commit") {
            commitFromInputMethod(pane, input);
        } else {
            putOnClipboardAsOtherProgram(input);
            paste(pane);
        }
        QCOMPARE(pane.TextLength(), expected.size());
        // Compared inside QVERIFY, so that a failure does not print two texts of the maximum
        // length.
        QVERIFY(pane.Text() == expected);
    }

    // Positions in these rows are given in units, straight to setSelection: a step over CR LF
    // moves the number by two.
    void keysMoveTheCaret_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fromAnchor");
        QTest::addColumn<int>("from");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        // Here a to c are 0 to 2, the line break 3 and 4, x to z 5 to 7, and the end of the text
        // is 8.
        const QString lines = QStringLiteral("abc\r\nxyz");
        // The words begin at 0, 4 and 9, and the comma stands at 7.
        const QString words = QStringLiteral("one two, three");
        QTest::newRow("Right over CR LF")
            << lines << 3 << 3 << QKeySequence(Qt::Key_Right) << 5 << 5;
        QTest::newRow("Left over CR LF") << lines << 5 << 5 << QKeySequence(Qt::Key_Left) << 3 << 3;
        // The emoji is the two units 1 and 2, so one step goes from 1 to 3 and the caret does not
        // stop inside it.
        QTest::newRow("Right over a surrogate pair")
            << QStringLiteral("a\U0001F600b") << 1 << 1 << QKeySequence(Qt::Key_Right) << 3 << 3;
        QTest::newRow("Shift+Right selects")
            << lines << 3 << 3 << QKeySequence(Qt::ShiftModifier | Qt::Key_Right) << 3 << 5;
        // The selection runs backwards from 5 to 1. Without Shift the key drops it and goes to its
        // lower end, without a further step.
        QTest::newRow("Left ends a selection at its start")
            << lines << 5 << 1 << QKeySequence(Qt::Key_Left) << 1 << 1;
        QTest::newRow("Right ends a selection at its end")
            << lines << 5 << 1 << QKeySequence(Qt::Key_Right) << 5 << 5;
        QTest::newRow("Ctrl+Right to the next word")
            << words << 0 << 0 << QKeySequence(Qt::ControlModifier | Qt::Key_Right) << 4 << 4;
        QTest::newRow("Ctrl+Left to the word's start")
            << words << 12 << 12 << QKeySequence(Qt::ControlModifier | Qt::Key_Left) << 9 << 9;
        // The caret stands between the word and its comma and moves to the word's start at 4,
        // while the anchor stays at 7.
        QTest::newRow("Ctrl+Shift+Left selects a word")
            << words << 7 << 7
            << QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Left) << 7 << 4;
        QTest::newRow("Home") << lines << 7 << 7 << QKeySequence(Qt::Key_Home) << 5 << 5;
        QTest::newRow("End stops before CR LF")
            << lines << 1 << 1 << QKeySequence(Qt::Key_End) << 3 << 3;
        QTest::newRow("Shift+End selects")
            << lines << 6 << 6 << QKeySequence(Qt::ShiftModifier | Qt::Key_End) << 6 << 8;
        // Position 1 is the second column; the second line begins at 5, so the same column there
        // is 6.
        QTest::newRow("Down keeps the column")
            << lines << 1 << 1 << QKeySequence(Qt::Key_Down) << 6 << 6;
        QTest::newRow("Up keeps the column")
            << lines << 7 << 7 << QKeySequence(Qt::Key_Up) << 2 << 2;
        // There is no line below, and the caret must stay instead of going to the end of the text.
        QTest::newRow("Down on the last line")
            << lines << 6 << 6 << QKeySequence(Qt::Key_Down) << 6 << 6;
        QTest::newRow("Ctrl+End") << lines << 1 << 1
                                  << QKeySequence(Qt::ControlModifier | Qt::Key_End) << 8 << 8;
        QTest::newRow("Ctrl+Shift+Home selects to the start")
            << lines << 6 << 6
            << QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Home) << 6 << 0;
        QTest::newRow("Ctrl+A") << lines << 2 << 2 << QKeySequence(QKeySequence::SelectAll) << 0
                                << 8;
    }
    void keysMoveTheCaret() {
        QFETCH(QString, text);
        QFETCH(int, fromAnchor);
        QFETCH(int, from);
        QFETCH(QKeySequence, keys);
        QFETCH(int, anchor);
        QFETCH(int, position);
        // Line and column moves depend on the layout, so the pane has to be in a shown window of
        // known size.
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(text);
        pane.setSelection(fromAnchor, from);
        QTest::keySequence(&pane, keys);
        QCOMPARE(pane.anchorPosition(), anchor);
        QCOMPARE(pane.cursorPosition(), position);
        // Moving and selecting must leave the text as it was.
        QCOMPARE(pane.Text(), text);
    }

    void pageKeysMoveByWhatIsInView() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        QString text;
        // 200 lines are far more than a window 300 pixels high can show, so there is something to
        // page through.
        for (int line = 0; line < 200; ++line)
            text += QStringLiteral("line %1\r\n").arg(line);
        pane.setText(text);
        const QRect view = pane.viewport()->rect();
        QTest::keyClick(&pane, Qt::Key_PageDown);
        const int afterOnePage = pane.cursorPosition();
        QVERIFY(afterOnePage > 0);
        QVERIFY(pane.verticalScrollBar()->value() > 0);
        // cursorRect is in the viewport's coordinates, so lying within its rectangle means that
        // the caret can be seen.
        QVERIFY(view.contains(pane.cursorRect(afterOnePage)));
        QTest::keyClick(&pane, Qt::Key_PageDown, Qt::ShiftModifier);
        // Shift extends the selection, so the anchor stays where the first page ended and only the
        // caret moves on.
        QCOMPARE(pane.anchorPosition(), afterOnePage);
        QVERIFY(pane.cursorPosition() > afterOnePage);
        // Two pages up make good the two pages down, and without Shift the selection is dropped on
        // the way.
        QTest::keyClick(&pane, Qt::Key_PageUp);
        QTest::keyClick(&pane, Qt::Key_PageUp);
        QCOMPARE(pane.cursorPosition(), 0);
        QCOMPARE(pane.verticalScrollBar()->value(), 0);
    }

    void theCaretStaysInView() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        // 25000 characters without a line break, so all the scrolling here is over the wrapped
        // rows of one line.
        pane.setText(QStringLiteral("word ").repeated(5000));
        QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
        QVERIFY(pane.viewport()->rect().contains(pane.cursorRect(pane.cursorPosition())));
        // Typing at the end may add a row, and the view must follow it.
        type(pane, QStringLiteral("xyz"));
        QVERIFY(pane.viewport()->rect().contains(pane.cursorRect(pane.cursorPosition())));
        QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(pane.verticalScrollBar()->value(), 0);
    }

    void theCaretBlinksWhileFocused() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setFocus();
        QTRY_VERIFY(pane.hasFocus());
        const QRect caret = pane.cursorRect(0);
        // Tells whether the caret is painted by comparing a pixel in its middle with one 5 pixels
        // to the right. The pane is empty, so without a caret both show the same background.
        const auto caretDrawn = [&] {
            const QImage image = pane.viewport()->grab().toImage();
            return image.pixelColor(caret.center()) !=
                   image.pixelColor(caret.center() + QPoint(5, 0));
        };
        QTRY_VERIFY(caretDrawn());
        // Having been seen drawn and then not drawn while the focus stayed, the caret must be
        // blinking.
        QTRY_VERIFY(!caretDrawn());
        shown.after->setFocus();
        QTRY_VERIFY(!caretDrawn());
    }

    // Rows end at word boundaries while a word fits, anywhere within a longer one,
    // and a TAB goes on to the next tab stop.
    void rowsWrapAtWordBoundaries() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        const QString text =
            QStringLiteral("Съешь же ещё этих мягких французских булок ").repeated(20);
        pane.setText(text);
        // Row starts and tab stops are measured from here, so a margin inside the viewport does
        // not matter.
        const int rowStartX = pane.cursorRect(0).x();
        int rows = 1;
        for (int position = 1; position < text.size(); ++position) {
            // Two neighbouring positions at the same height are in the same row; a change of
            // height marks the first character of a new one.
            if (pane.cursorRect(position).y() == pane.cursorRect(position - 1).y())
                continue;
            ++rows;
            QCOMPARE(pane.cursorRect(position).x(), rowStartX);
            // The character before a new row must be a space, which shows that no word was cut.
            QCOMPARE(text[position - 1], QChar(u' '));
        }
        // Without this the loop could pass by never meeting a row break.
        QVERIFY(rows > 10);

        // A word longer than the row has no space to break at, so it must be broken inside and not
        // run out of view.
        pane.setText(QString(300, u'x'));
        QVERIFY(pane.cursorRect(300).y() > pane.cursorRect(0).y());
        pane.setText(QStringLiteral("a\tb\tc"));
        // The b at position 2 stands at the first stop, 80 pixels from the row's start and not
        // from the end of the a; the c stands at the second, 160.
        QCOMPARE(pane.cursorRect(2).x() - rowStartX, 80);
        QCOMPARE(pane.cursorRect(4).x() - rowStartX, 160);
    }

    void mouseSelectsByDragAndWordsByDoubleClick() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(QStringLiteral("alpha beta\r\ngamma"));
        // Position 8 is the t in "beta", so the double click must select the word around it, from
        // 6 to 10.
        QTest::mouseDClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier,
                           pane.cursorRect(8).center());
        QCOMPARE(pane.selectedText(), QStringLiteral("beta"));

        const QPoint from = pane.cursorRect(1).center();
        QTest::mousePress(pane.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        // The plain press drops the word selected before and sets the anchor for the drag.
        QCOMPARE(pane.selectedText(), QString());
        // Built by hand, so that the move carries the left button as held down, which is what
        // makes it a drag.
        QMouseEvent drag(QEvent::MouseMove, pane.cursorRect(15).center(),
                         pane.viewport()->mapToGlobal(pane.cursorRect(15).center()), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &drag);
        QTest::mouseRelease(pane.viewport(), Qt::LeftButton, Qt::NoModifier,
                            pane.cursorRect(15).center());
        // From 1 to 15 in units: the line break at 10 and 11 is part of the selected text, and 15
        // is the second m, which stays out.
        QCOMPARE(pane.selectedText(), QStringLiteral("lpha beta\r\ngam"));
    }

    // Keys: letters are typed, '<' is Backspace, '>' Delete, '*' Select All, '^' the
    // start of the text.
    void undoStepsAsTextEditsHaveThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("afterEachUndo");
        QTest::newRow("each typed character") << QString() << "ab" << QStringList{"a", ""};
        // Four presses make one step. The second undo finds nothing left to undo, so the text
        // stays as it is.
        QTest::newRow("a run of Backspace") << "abcdef"
                                            << "<<<<" << QStringList{"abcdef", "abcdef"};
        QTest::newRow("a run of Delete") << "abcdef"
                                         << "^>>>>" << QStringList{"abcdef", "abcdef"};
        // Backspace leaves "abcde" and Delete at the start "bcde"; being different keys they are
        // two steps, undone one by one.
        QTest::newRow("Backspace then Delete") << "abcdef"
                                               << "<^>" << QStringList{"abcde", "abcdef"};
        // The text goes from "abc" to "a", "ax" and "a" again. The x separates the two runs of
        // Backspace, so there are three steps.
        QTest::newRow("typing breaks a run") << "abc"
                                             << "<<x<" << QStringList{"ax", "a", "abc"};
        // Removing the selection and putting in the x is one step, so the undo after "x" returns
        // the whole old text.
        QTest::newRow("typing over a selection") << "one two"
                                                 << "*xy" << QStringList{"x", "one two"};
    }
    void undoStepsAsTextEditsHaveThem() {
        QFETCH(QString, text);
        QFETCH(QString, keys);
        QFETCH(QStringList, afterEachUndo);
        TextPane pane;
        pane.setText(text);
        pane.moveCursor(QTextCursor::End);
        for (const QChar key : keys) {
            if (key == u'<')
                QTest::keyClick(&pane, Qt::Key_Backspace);
            else if (key == u'>')
                QTest::keyClick(&pane, Qt::Key_Delete);
            else if (key == u'*')
                pane.selectAll();
            else if (key == u'^')
                pane.moveCursor(QTextCursor::Start);
            else
                type(pane, key);
        }
        const QString done = pane.Text();
        for (const QString& expected : afterEachUndo) {
            QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(pane.Text(), expected);
        }
        // Redoing all steps must lead to the text from before the undos, however many of them
        // there were.
        while (pane.isRedoAvailable())
            pane.redo();
        QCOMPARE(pane.Text(), done);
    }

    void undoPutsTheCaretAfterWhatItBringsBack() {
        TextPane pane;
        pane.setText(QStringLiteral("abcdef"));
        for (int press = 0; press < 4; ++press)
            QTest::keyClick(&pane, Qt::Key_Delete);
        pane.undo();
        // The undo brings "abcd" back at the start, and the caret goes behind it; the redo deletes
        // it again and the caret returns to 0.
        QCOMPARE(pane.cursorPosition(), 4);
        pane.redo();
        QCOMPARE(pane.cursorPosition(), 0);
    }

    void theContextMenuHasTheTextEditsRussianTexts() {
        QTranslator russian;
        // Needs Qt's own Russian translation to be installed; the test fails here, with nothing
        // installed yet, if it is missing.
        QVERIFY(russian.load(QLocale(QStringLiteral("ru")), QStringLiteral("qtbase"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&russian);
        TextPane pane;
        pane.setText(QStringLiteral("text"));
        pane.selectAll();
        // The model to compare with has the same text and the same selection, so that the same
        // entries should be enabled in both menus.
        QPlainTextEdit edit(QStringLiteral("text"));
        edit.selectAll();
        const std::unique_ptr<QMenu> ours(pane.createStandardContextMenu());
        const std::unique_ptr<QMenu> theirs(edit.createStandardContextMenu());
        // The menus took their texts when they were made. The translator is withdrawn before the
        // first check that could return early, so later tests do not run in Russian.
        QCoreApplication::removeTranslator(&russian);
        const auto texts = [](const QMenu& menu) {
            QStringList texts;
            // A plus or minus after each text marks enabled or disabled, so one comparison covers
            // wording, order and state.
            for (const QAction* action : menu.actions())
                texts << action->text() + (action->isEnabled() ? u"+"_s : u"-"_s);
            return texts;
        };
        QCOMPARE(texts(*ours), texts(*theirs));
        // Two untranslated menus would be equal as well; this shows that the Russian texts were
        // really in use.
        QVERIFY(texts(*ours).join(QString()).contains(u"Копировать"_s));
    }

    void inputMethodsSeeTheLineAndEditInPlace() {
        TextPane pane;
        pane.setText(QStringLiteral("ab\r\ncd"));
        pane.setSelection(5, 5);
        // Position 5 is between c and d. The input method gets the line around the caret and not
        // the whole text, and its caret position counts from the line's start, hence 1.
        QCOMPARE(pane.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("cd"));
        QCOMPARE(pane.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
        QCOMPARE(pane.inputMethodQuery(Qt::ImMaximumTextLength).toInt(), TextPane::MaxLength);
        QVERIFY(pane.inputMethodQuery(Qt::ImEnabled).toBool());
        QCOMPARE(pane.inputMethodQuery(Qt::ImCursorRectangle).toRect(), pane.cursorRect(5));

        // A preedit is text still being composed: it must not appear in Text() until it is
        // committed.
        QInputMethodEvent preedit(QStringLiteral("xy"), {});
        QApplication::sendEvent(&pane, &preedit);
        QCOMPARE(pane.Text(), QStringLiteral("ab\r\ncd"));
        commitFromInputMethod(pane, QStringLiteral("z"));
        QCOMPARE(pane.Text(), QStringLiteral("ab\r\nczd"));
        // The z went in at 5, so the caret stands behind it at 6.
        QCOMPARE(pane.cursorPosition(), 6);
    }

    void aScreenReaderReadsAndEditsThePane() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setAccessibleName(QStringLiteral("Исходный текст"));
        pane.setText(units({u'a', 0, u'\r', u'\n', u'b', u'c'}));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&pane);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::EditableText);
        QVERIFY(face->state().editable);
        QVERIFY(face->state().multiLine);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Исходный текст"));
        QAccessibleTextInterface* text = face->textInterface();
        QVERIFY(text);
        // The NUL and both halves of the line break count, so offsets seen by a screen reader are
        // the pane's own positions.
        QCOMPARE(text->characterCount(), 6);
        // D-Bus strings carry no NUL: controls are read as their pictures.
        QCOMPARE(text->text(0, 6), QStringLiteral("a\u2400\r\nbc"));
        QCOMPARE(face->text(QAccessible::Value), text->text(0, 6));

        text->setCursorPosition(4);
        QCOMPARE(pane.cursorPosition(), 4);
        text->setSelection(0, 4, 6);
        QCOMPARE(pane.selectedText(), QStringLiteral("bc"));
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(QPair(start, end), QPair(4, 6));
        QCOMPARE(text->selectionCount(), 1);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
        // Dropping the selection leaves the caret at the end where the selection had put it.
        QCOMPARE(text->cursorPosition(), 6);

        const QRect place = text->characterRect(4);
        QVERIFY(!place.isEmpty());
        // The way back from the rectangle to the offset must lead to the same character.
        QCOMPARE(text->offsetAtPoint(place.center()), 4);

        QAccessibleEditableTextInterface* editable = face->editableTextInterface();
        QVERIFY(editable);
        // The offsets follow each other's changes: d goes to the end, then the a and the NUL
        // become Z, and units 1 and 2 are by then the CR and LF that are deleted.
        editable->insertText(6, QStringLiteral("d"));
        editable->replaceText(0, 2, QStringLiteral("Z"));
        editable->deleteText(1, 3);
        QCOMPARE(pane.Text(), QStringLiteral("Zbcd"));
        // Each call is a step of its own, so one undo brings back just the line break.
        pane.undo();
        QCOMPARE(pane.Text(), units({u'Z', u'\r', u'\n', u'b', u'c', u'd'}));
    }

    void aDropChangesNothing() {
        TextPane pane;
        pane.setText(QStringLiteral("kept\r"));
        QVERIFY(!pane.acceptDrops());
        QVERIFY(!pane.viewport()->acceptDrops());

        QMimeData data;
        data.setText(QStringLiteral("dropped"));
        const QPointF at(5, 5);
        // Sent straight to the viewport, past the acceptDrops check, so the handlers themselves
        // must leave the text alone too.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(pane.Text(), QStringLiteral("kept\r"));
    }

    void pressingOnTheSelectionStartsNoDrag() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(QStringLiteral("dragged text stays"));
        pane.selectAll();
        // A point within the selected text, where a text edit with dragging enabled would pick the
        // text up and not start a new selection.
        const QPoint inside = pane.cursorRect(3).center();

        bool dragStarted = false;
        // A drag runs its own event loop; end it, should one begin.
        QTimer::singleShot(0, &pane, [&] {
            dragStarted = !pane.findChildren<QDrag*>().isEmpty();
            if (dragStarted)
                QTest::keyClick(&pane, Qt::Key_Escape);
        });
        QTest::mousePress(pane.viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        // The move is far longer than Qt's usual distance for starting a drag, so a pane that
        // could drag would do it here.
        QTest::mouseMove(pane.viewport(), inside + QPoint(100, 60));
        // Lets the queued callback run even when no drag, and so no event loop of its own, was
        // started.
        QCoreApplication::processEvents();
        QTest::mouseRelease(pane.viewport(), Qt::LeftButton, Qt::NoModifier,
                            inside + QPoint(100, 60));
        QVERIFY(!dragStarted);
        QCOMPARE(pane.Text(), QStringLiteral("dragged text stays"));
    }

    void gotFocusOnEveryFocusIn_data() {
        QTest::addColumn<int>("reason");
        QTest::newRow("tab") << int(Qt::TabFocusReason);
        QTest::newRow("mouse") << int(Qt::MouseFocusReason);
        QTest::newRow("program") << int(Qt::OtherFocusReason);
    }
    void gotFocusOnEveryFocusIn() {
        QFETCH(int, reason);
        ShownPane shown;
        QVERIFY(shown.ready());
        // The focus must begin elsewhere, because setting it on a widget that already has it is no
        // change and gives no event.
        shown.before->setFocus();
        QSignalSpy spy(shown.pane, &TextPane::gotFocus);
        shown.pane->setFocus(Qt::FocusReason(reason));
        QCOMPARE(spy.count(), 1);
        shown.after->setFocus();
        shown.pane->setFocus(Qt::FocusReason(reason));
        // The signal must come with the second arrival as well, not just with the first.
        QCOMPARE(spy.count(), 2);
    }

    void tabMovesTheFocus() {
        ShownPane shown;
        QVERIFY(shown.ready());
        shown.pane->setText(QStringLiteral("x"));
        shown.pane->setFocus();
        QTest::keyClick(shown.pane, Qt::Key_Tab);
        QVERIFY(shown.after->hasFocus());
        shown.pane->setFocus();
        // Shift+Tab reaches a widget as Key_Backtab with the Shift modifier, so the test sends
        // both.
        QTest::keyClick(shown.pane, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(shown.before->hasFocus());
        QCOMPARE(shown.pane->Text(), QStringLiteral("x"));
    }

    void mouseMovedInTwipsOverThePane_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("viewport") << "viewport";
        QTest::newRow("scroll bar") << "scroll bar";
        QTest::newRow("frame") << "frame";
    }
    void mouseMovedInTwipsOverThePane() {
        QFETCH(QString, part);
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        MouseMoveCounter windowMoves;
        shown.window.setMouseTracking(true);
        // Counts moves that the pane lets through to its window; the window tracks the mouse, so
        // they would be delivered without a button held.
        shown.window.installEventFilter(&windowMoves);
        // A scrolling widget consists of three parts that receive the mouse separately; the frame
        // belongs to the pane itself.
        QWidget* target = part == "viewport"     ? pane.viewport()
                          : part == "scroll bar" ? static_cast<QWidget*>(pane.verticalScrollBar())
                                                 : &pane;
        // The frame is hit at x = 0, the pane's left edge halfway down, beside the viewport.
        const QPoint at = part == "frame" ? QPoint(0, pane.height() / 2) : QPoint(7, 11);
        // Whichever part is hit, the signal's coordinates count from the viewport's corner, so
        // over the frame they can be negative. The window is the common ground for converting
        // between the parts.
        const QPoint inViewport =
            pane.viewport()->mapFrom(&shown.window, target->mapTo(&shown.window, at));

        QSignalSpy spy(&pane, &TextPane::mouseMoved);
        QTest::mouseMove(target, at);
        QTRY_VERIFY(!spy.isEmpty());
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> arguments = spy.takeFirst();
        QCOMPARE(arguments.at(0).value<std::int16_t>(), std::int16_t(0));
        // A pixel is 15 twips: the point 7, 11 in the viewport must arrive as 105 and 165.
        QCOMPARE(arguments.at(2).toFloat(), float(inViewport.x()) * 15.0f);
        QCOMPARE(arguments.at(3).toFloat(), float(inViewport.y()) * 15.0f);
        // Moves over the pane belong to the pane alone, so the window behind it must not hear of
        // them.
        QCOMPARE(windowMoves.moves, 0);
    }

    void mouseMovedWithButtonsAndShiftKeys() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        QSignalSpy spy(&pane, &TextPane::mouseMoved);
        const QPoint at(20, 30);
        QMouseEvent move(QEvent::MouseMove, at, pane.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton | Qt::MiddleButton, Qt::ShiftModifier | Qt::AltModifier);
        QApplication::sendEvent(pane.viewport(), &move);
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> arguments = spy.takeFirst();
        // The buttons are added as bits, 1 for the left and 4 for the middle one.
        QCOMPARE(arguments.at(0).value<std::int16_t>(), std::int16_t(1 | 4));
        // The keys are bits too, 1 for Shift and 4 for Alt, in an argument of their own.
        QCOMPARE(arguments.at(1).value<std::int16_t>(), std::int16_t(1 | 4));
        // 20 pixels times 15 are 300 twips, and 30 pixels are 450.
        QCOMPARE(arguments.at(2).toFloat(), 300.0f);
        QCOMPARE(arguments.at(3).toFloat(), 450.0f);
        // An accepted move is not passed on to the parent widgets.
        QVERIFY(move.isAccepted());
    }
};

TAINOSLOV_TEST_MAIN(TestTextPane)
#include "test_text_pane.moc"
