// Editing the pane: deleting and undoing, the caret and the selection by keys and
// mouse, the caret kept in view and blinking, and the focus and mouse moves it
// reports.
#include "test_main.h"
#include "text_pane_fixture.h"

#include <QObject>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <cstdlib>

using namespace text_pane_fixture;

namespace {

// Installed as an event filter on a window, it counts the mouse moves that arrive there, including
// those a child widget has not accepted and Qt has passed up.
class MouseMoveCounter : public QObject {
public:
    int moves = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove)
            ++moves;
        // The base class returns false, so the event goes on to the watched object; counting does
        // not change what happens.
        return QObject::eventFilter(watched, event);
    }
};

// Releases the left button however a test ends, so that later tests find it up.
struct LeftButtonHeld {
    // Not owned. It must outlive this object, so the holder is declared after the pane that the
    // widget belongs to and is destroyed before it.
    QWidget* widget;
    QPoint releaseAt;
    // QVERIFY and QTRY_VERIFY return from the test function when they fail, and the destructor
    // runs on that way out too.
    ~LeftButtonHeld() { QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, releaseAt); }
};

// A typed key at a time of the key event's clock, in milliseconds.
void typeAt(TextPane& pane, QChar character, quint64 time) {
    // The character travels as the event's text, with no real key code. The events are built by
    // hand so that the test sets their timestamps, and with them the pauses the undo steps depend
    // on, without waiting.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, QString(character));
        event.setTimestamp(time);
        QApplication::sendEvent(&pane, &event);
    }
}

} // namespace

// Most tests fill a pane, set a caret or selection, send keys or mouse events and compare text and
// positions. Tests that depend on focus, scrolling or mouse positions use ShownPane and must check
// ready() first; the others use a bare TextPane that is never shown. Positions given to
// setSelection and cursorRect count UTF-16 units of the text, so CR LF takes two.
class TextPaneEditingTest : public QObject {
    Q_OBJECT

private slots:
    // Anchor and position are document positions here, where CR LF takes one place while a lone CR
    // or LF and other control codes take one each.
    void deletingAndUndoingAroundPlaceholders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("afterDelete");
        QTest::newRow("Backspace over a lone CR")
            << QStringLiteral("a\rb") << 2 << 2 << int(Qt::Key_Backspace) << "ab";
        QTest::newRow("Delete before a lone LF")
            << QStringLiteral("a\nb") << 0 << 0 << int(Qt::Key_Delete) << "\nb";
        QTest::newRow("Delete inside a run")
            << QStringLiteral("\x02\x02\x02") << 1 << 1 << int(Qt::Key_Delete) << "\x02\x02";
        // Position 2 is behind the line break: \x01 takes place 0 and CR LF place 1. One Backspace
        // removes both characters of the break.
        QTest::newRow("Backspace over CR LF")
            << QStringLiteral("\x01\r\n\x02") << 2 << 2 << int(Qt::Key_Backspace) << "\x01\x02";
        // The places are a 0, \x01 1, CR LF 2, lone CR 3, \x7F 4, \x85 5 and z 6. The range 1 to 6
        // is thus all that lies between the two letters.
        QTest::newRow("Delete of a mixed selection")
            << QStringLiteral("a\x01\r\n\r\x7F\x85z") << 1 << 6 << int(Qt::Key_Delete) << "az";
        QTest::newRow("Delete of everything")
            << allCodes() << 0 << int(allCodes().size()) << int(Qt::Key_Delete) << "";
    }
    // Undo must bring back the exact codes, so that a lone CR does not return as a line break or
    // as another character, and redo must remove them again.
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
        QCOMPARE(pane.text(), afterDelete);
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(pane.text(), text);
        QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pane.text(), afterDelete);
        // The length is kept in step with the text through delete, undo and redo.
        QCOMPARE(pane.textLength(), afterDelete.size());
    }

    // Delete takes a whole cluster, Backspace one code point of it.
    void keysDeleteAsTextFieldsDo_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("expected");
        const QKeySequence del(Qt::Key_Delete);
        QTest::newRow("Delete of an accented letter") << accentedLetter() << 0 << del << "z";
        QTest::newRow("Delete of a family") << familyEmoji() << 0 << del << "!";
        QTest::newRow("Delete of a flag") << flagEmoji() << 0 << del << "!";
        // The letter and its 300 marks form one cluster of 301 units, and a single Delete takes it
        // whole.
        QTest::newRow("Delete of a letter with many marks")
            << u"e"_s + QString(300, QChar(0x0301)) + u"z"_s << 0 << del << "z";
        // Position 2 is behind the letter and its mark. Backspace removes only the mark, so the
        // bare letter U+0435 stays.
        QTest::newRow("Backspace in an accented letter")
            << accentedLetter() << 2 << QKeySequence(Qt::Key_Backspace) << "\u0435z";
        // A flag is two code points of two units each. Backspace at 4 takes the second one, units
        // 2 and 3, and leaves the first whole, never half a surrogate pair.
        QTest::newRow("Backspace in a flag")
            << flagEmoji() << 4 << QKeySequence(Qt::Key_Backspace) << "\U0001F1FA!";
        QTest::newRow("Shift+Backspace as Backspace")
            << QStringLiteral("one two") << 7 << QKeySequence(Qt::ShiftModifier | Qt::Key_Backspace)
            << "one tw";
        QTest::newRow("Ctrl+Backspace deletes the word before")
            << QStringLiteral("one two") << 7
            << QKeySequence(Qt::ControlModifier | Qt::Key_Backspace) << "one ";
    }
    void keysDeleteAsTextFieldsDo() {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, expected);
        TextPane pane;
        pane.setText(text);
        pane.setSelection(position, position);
        QTest::keySequence(&pane, keys);
        QCOMPARE(pane.text(), expected);
    }

    // The caret never stands inside CR LF, also where a deletion has just made one
    // of a lone CR and a lone LF: it stands before it, where typing goes on.
    void deletionJoiningACrAndAnLfLeavesTheCaretBeforeTheLineBreak_data() {
        // Each row removes the one character between a CR and an LF. The caret would then be at 1,
        // between the two, and has to move to 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The anchor is 2 and the caret 1, so the caret is at the front of the selection already;
        // it still has to step back over the CR.
        QTest::newRow("Backspace of a backward selection")
            << QStringLiteral("\r\x01\n") << 2 << 1 << int(Qt::Key_Backspace)
            << int(Qt::NoModifier);
        QTest::newRow("Backspace") << QStringLiteral("\r\x01\n") << 2 << 2 << int(Qt::Key_Backspace)
                                   << int(Qt::NoModifier);
        QTest::newRow("Delete") << QStringLiteral("\r\x01\n") << 1 << 1 << int(Qt::Key_Delete)
                                << int(Qt::NoModifier);
        QTest::newRow("Cut") << QStringLiteral("\ra\n") << 1 << 2 << int(Qt::Key_X)
                             << int(Qt::ControlModifier);
    }
    void deletionJoiningACrAndAnLfLeavesTheCaretBeforeTheLineBreak() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TextPane pane;
        // The pane is never shown, so it gets a size here for the line positions compared below.
        pane.resize(300, 200);
        pane.setText(text);
        pane.setSelection(anchor, position);
        QTest::keyClick(&pane, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(pane.text(), QStringLiteral("\r\n"));
        QCOMPARE(pane.cursorPosition(), 0);
        // The anchor has to move along with the caret; if it stayed at 1, a selection would begin
        // inside the line break.
        QCOMPARE(pane.anchorPosition(), 0);
        // Position 2 lies on a lower line than position 0, so the joined pair is laid out as a
        // real line break and not as two placeholders.
        QVERIFY(pane.cursorRect(2).top() > pane.cursorRect(0).top());
        // Typing shows where the caret really is: the z lands before the break and does not split
        // it again.
        type(pane, u"z"_s);
        QCOMPARE(pane.text(), QStringLiteral("z\r\n"));
    }

    // The lone CR must come through undo and redo as it was, and the Return typed later must come
    // back as CR LF.
    void undoingTypingNextToAPlaceholder() {
        TextPane pane;
        pane.setText(QStringLiteral("\r"));
        pane.moveCursor(QTextCursor::End);
        QTest::keyClicks(&pane, QStringLiteral("ab"));
        QTest::keyClick(&pane, Qt::Key_Return);
        // Three undos, one for each key, are enough however the typing was grouped into steps.
        // Surplus undos and redos change nothing.
        pane.undo();
        pane.undo();
        pane.undo();
        QCOMPARE(pane.text(), QStringLiteral("\r"));
        pane.redo();
        pane.redo();
        pane.redo();
        QCOMPARE(pane.text(), QStringLiteral("\rab\r\n"));
    }

    // setText starts a new history: the undo reaches neither "first" nor an empty pane.
    void setTextIsNotUndone() {
        TextPane pane;
        pane.setText(QStringLiteral("first"));
        pane.setText(QStringLiteral("second"));
        pane.undo();
        QCOMPARE(pane.text(), QStringLiteral("second"));
    }

    // Positions are offsets in the text. In "abc\r\nxyz" the CR is 3, the LF 4, x is 5 and the end
    // is 8, so 4 must never be a caret position. In "one two, three" the words begin at 0, 4 and
    // 9.
    void keysMoveTheCaret_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fromAnchor");
        QTest::addColumn<int>("from");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        const QString lines = QStringLiteral("abc\r\nxyz");
        const QString words = QStringLiteral("one two, three");
        const QString accented = accentedLetter();
        const QString family = familyEmoji();
        const QString flag = flagEmoji();
        QTest::newRow("Right over CR LF")
            << lines << 3 << 3 << QKeySequence(Qt::Key_Right) << 5 << 5;
        QTest::newRow("Left over CR LF") << lines << 5 << 5 << QKeySequence(Qt::Key_Left) << 3 << 3;
        QTest::newRow("Right over a surrogate pair")
            << QStringLiteral("a\U0001F600b") << 1 << 1 << QKeySequence(Qt::Key_Right) << 3 << 3;
        QTest::newRow("Right over an accented letter")
            << accented << 0 << 0 << QKeySequence(Qt::Key_Right) << 2 << 2;
        // The family is a single cluster of 8 units, so one key press crosses it, just as it
        // crosses the flag's 4 units.
        QTest::newRow("Right over a family")
            << family << 0 << 0 << QKeySequence(Qt::Key_Right) << 8 << 8;
        QTest::newRow("Right over a flag")
            << flag << 0 << 0 << QKeySequence(Qt::Key_Right) << 4 << 4;
        QTest::newRow("Left over a family")
            << family << 8 << 8 << QKeySequence(Qt::Key_Left) << 0 << 0;
        QTest::newRow("Left over a flag") << flag << 4 << 4 << QKeySequence(Qt::Key_Left) << 0 << 0;
        QTest::newRow("Left over a letter with many marks")
            << u"e"_s + QString(300, QChar(0x0301)) << 301 << 301 << QKeySequence(Qt::Key_Left) << 0
            << 0;
        QTest::newRow("Shift+Right selects an accented letter")
            << accented << 0 << 0 << QKeySequence(Qt::ShiftModifier | Qt::Key_Right) << 0 << 2;
        QTest::newRow("Shift+Left selects a family")
            << family << 9 << 9 << QKeySequence(Qt::ShiftModifier | Qt::Key_Left) << 9 << 8;
        QTest::newRow("Shift+Right selects")
            << lines << 3 << 3 << QKeySequence(Qt::ShiftModifier | Qt::Key_Right) << 3 << 5;
        // The selection runs from 5 back to 1. An arrow key without Shift goes to its edge on that
        // side, 1 for Left and 5 for Right, and no step further.
        QTest::newRow("Left ends a selection at its start")
            << lines << 5 << 1 << QKeySequence(Qt::Key_Left) << 1 << 1;
        QTest::newRow("Right ends a selection at its end")
            << lines << 5 << 1 << QKeySequence(Qt::Key_Right) << 5 << 5;
        QTest::newRow("Ctrl+Right to the next word")
            << words << 0 << 0 << QKeySequence(Qt::ControlModifier | Qt::Key_Right) << 4 << 4;
        QTest::newRow("Ctrl+Left to the word's start")
            << words << 12 << 12 << QKeySequence(Qt::ControlModifier | Qt::Key_Left) << 9 << 9;
        QTest::newRow("Ctrl+Shift+Left selects a word")
            << words << 7 << 7
            << QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Left) << 7 << 4;
        QTest::newRow("Home") << lines << 7 << 7 << QKeySequence(Qt::Key_Home) << 5 << 5;
        // The end of the line is 3, before the CR; going behind the break would put the caret on
        // the next line.
        QTest::newRow("End stops before CR LF")
            << lines << 1 << 1 << QKeySequence(Qt::Key_End) << 3 << 3;
        QTest::newRow("Shift+End selects")
            << lines << 6 << 6 << QKeySequence(Qt::ShiftModifier | Qt::Key_End) << 6 << 8;
        // Column 1 of the first line is offset 1 and of the second 5 + 1 = 6. Up works the other
        // way: 7 is column 2, so it leads to 2.
        QTest::newRow("Down keeps the column")
            << lines << 1 << 1 << QKeySequence(Qt::Key_Down) << 6 << 6;
        QTest::newRow("Up keeps the column")
            << lines << 7 << 7 << QKeySequence(Qt::Key_Up) << 2 << 2;
        // With no line below, the caret stays where it is and does not jump to the end of the
        // text.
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
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(text);
        pane.setSelection(fromAnchor, from);
        QTest::keySequence(&pane, keys);
        QCOMPARE(pane.anchorPosition(), anchor);
        QCOMPARE(pane.cursorPosition(), position);
        // Moving and selecting must leave the text alone.
        QCOMPARE(pane.text(), text);
    }

    // With 200 lines the text is much taller than the view, so a page down has to move the caret
    // and scroll as well.
    void pageKeysMoveByWhatIsInView() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        QString text;
        for (int line = 0; line < 200; ++line)
            text += QStringLiteral("line %1\r\n").arg(line);
        pane.setText(text);
        const QRect view = pane.viewport()->rect();
        QTest::keyClick(&pane, Qt::Key_PageDown);
        const int afterOnePage = pane.cursorPosition();
        QVERIFY(afterOnePage > 0);
        QVERIFY(pane.verticalScrollBar()->value() > 0);
        // cursorRect gives viewport coordinates, so being inside the viewport's rectangle means
        // that the caret is visible after the scroll.
        QVERIFY(view.contains(pane.cursorRect(afterOnePage)));
        QTest::keyClick(&pane, Qt::Key_PageDown, Qt::ShiftModifier);
        // Shift keeps the anchor where the first page down left the caret, so the second page
        // becomes a selection.
        QCOMPARE(pane.anchorPosition(), afterOnePage);
        QVERIFY(pane.cursorPosition() > afterOnePage);
        // Two pages up cancel the two pages down exactly. The first of them also ends the
        // selection, as it is pressed without Shift.
        QTest::keyClick(&pane, Qt::Key_PageUp);
        QTest::keyClick(&pane, Qt::Key_PageUp);
        QCOMPARE(pane.cursorPosition(), 0);
        QCOMPARE(pane.verticalScrollBar()->value(), 0);
    }

    void theCaretStaysInView() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        // This is one paragraph of 25,000 characters with no line break in it, so the height to
        // scroll through comes from wrapping alone.
        pane.setText(QStringLiteral("word ").repeated(5000));
        QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
        QVERIFY(pane.viewport()->rect().contains(pane.cursorRect(pane.cursorPosition())));
        // Typing at the end must keep the caret in view too, also if the new letters wrap onto
        // another line.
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
        // The pane is empty, so the two pixels, 5 apart, are both background unless the caret is
        // painted on the first. Each call draws the viewport afresh, which lets the test look
        // again and again.
        const auto caretDrawn = [&] {
            const QImage image = pane.viewport()->grab().toImage();
            return image.pixelColor(caret.center()) !=
                   image.pixelColor(caret.center() + QPoint(5, 0));
        };
        // Seeing the caret first drawn and then not drawn, with the focus unchanged, is what shows
        // it blinking.
        QTRY_VERIFY(caretDrawn());
        QTRY_VERIFY(!caretDrawn());
        shown.after->setFocus();
        QTRY_VERIFY(!caretDrawn());
    }

    void mouseSelectsByDragAndWordsByDoubleClick() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(QStringLiteral("alpha beta\r\ngamma"));
        // Offset 8 is inside "beta", which spans 6 to 10. The space and the line break around it
        // are not selected.
        QTest::mouseDClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier,
                           pane.cursorRect(8).center());
        QCOMPARE(pane.selectedText(), QStringLiteral("beta"));

        const QPoint from = pane.cursorRect(1).center();
        QTest::mousePress(pane.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        // A plain press drops the word selection at once, before any movement.
        QCOMPARE(pane.selectedText(), QString());
        // A move event names no button of its own; the button held down is given in the separate
        // set of buttons, and that makes this a drag.
        QMouseEvent drag(QEvent::MouseMove, pane.cursorRect(15).center(),
                         pane.viewport()->mapToGlobal(pane.cursorRect(15).center()), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &drag);
        QTest::mouseRelease(pane.viewport(), Qt::LeftButton, Qt::NoModifier,
                            pane.cursorRect(15).center());
        // Offsets 1 to 15: the rest of the first line, CR LF at 10 and 11, then the three letters
        // from 12 to 14.
        QCOMPARE(pane.selectedText(), QStringLiteral("lpha beta\r\ngam"));
    }

    // The first column is the time in milliseconds from the double click to the third press. A
    // press after exactly the double-click interval is already too late and counts as a plain
    // press, which leaves nothing selected.
    void aThirdClickSelectsTheLine_data() {
        QTest::addColumn<int>("afterDoubleClick");
        QTest::addColumn<QString>("selected");
        QTest::newRow("in time") << 1 << "gamma\r\n";
        QTest::newRow("too late") << QGuiApplication::styleHints()->mouseDoubleClickInterval()
                                  << "";
    }
    void aThirdClickSelectsTheLine() {
        QFETCH(int, afterDoubleClick);
        QFETCH(QString, selected);
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(QStringLiteral("alpha beta\r\ngamma\r\ndelta"));
        // Offset 14 is within "gamma", which begins at 12 behind the first line break.
        const QPoint at = pane.cursorRect(14).center();
        QTest::mouseDClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(pane.selectedText(), QStringLiteral("gamma"));
        QMouseEvent press(QEvent::MouseButtonPress, at, pane.viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The time is put into the event, counted on from the last mouse event of Qt Test, so
        // neither row has to wait.
        press.setTimestamp(quint64(QTest::lastMouseTimestamp + afterDoubleClick));
        QApplication::sendEvent(pane.viewport(), &press);
        // In time, the selection grows from the word to the line with its CR LF.
        QCOMPARE(pane.selectedText(), selected);
        if (selected.isEmpty())
            return;
        // Offset 23 is before the last letter of "delta", yet the whole word gets selected: after
        // a third click a drag extends by lines.
        const QPoint below = pane.cursorRect(23).center();
        QMouseEvent drag(QEvent::MouseMove, below, pane.viewport()->mapToGlobal(below),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &drag);
        QCOMPARE(pane.selectedText(), QStringLiteral("gamma\r\ndelta"));
    }

    void aSelectionDraggedPastTheViewScrollsOn_data() {
        QTest::addColumn<bool>("downwards");
        QTest::newRow("below") << true;
        QTest::newRow("above") << false;
    }
    // A single move event past the edge is sent and the pointer then rests, so further scrolling
    // has to come from the pane itself.
    void aSelectionDraggedPastTheViewScrollsOn() {
        QFETCH(bool, downwards);
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        QString text;
        for (int line = 0; line < 100; ++line)
            text += QStringLiteral("line %1\r\n").arg(line);
        pane.setText(text);
        QScrollBar& bar = *pane.verticalScrollBar();
        // Starts at the end of the text for the upward row; at the top there would be nothing left
        // to scroll to.
        if (!downwards)
            QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
        const int startValue = bar.value();
        const QPoint inside(20, pane.viewport()->height() / 2);
        // 30 pixels outside the viewport, which is a negative y above it.
        const QPoint past(20, downwards ? pane.viewport()->height() + 30 : -30);
        QTest::mousePress(pane.viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        // Has to stand after the press and before the first check that can fail, so that the
        // button is released on every way out from here.
        const LeftButtonHeld held{pane.viewport(), past};
        QMouseEvent drag(QEvent::MouseMove, past, pane.viewport()->mapToGlobal(past), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &drag);
        const auto scrolledBy = [&] { return std::abs(bar.value() - startValue); };
        // Waits until the scroll bar has moved by 3 or more; the distance is absolute, so it
        // serves both directions.
        QTRY_VERIFY(scrolledBy() >= 3);
        // The caret moves with the scrolling and stays in view, so the selection keeps growing as
        // far as the visible edge.
        QVERIFY(pane.viewport()->rect().contains(pane.cursorRect(pane.cursorPosition())));
        // Downwards the caret is behind the anchor and upwards before it, so the selection must
        // have grown towards the pointer.
        QCOMPARE(pane.cursorPosition() > pane.anchorPosition(), downwards);
    }

    // Keys: letters are typed, '<' is Backspace, '>' Delete, '*' Select All, '^' the
    // start of the text, '~' undo, '|' a pause between two keys, '@' an input
    // method's commit of "ab".
    void undoStepsAsTextEditsHaveThem_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("afterEachUndo");
        // Both letters go with one undo. The second expected text is the same because an undo with
        // no step left does nothing.
        QTest::newRow("a run of typing") << QString() << "ab" << QStringList{"", ""};
        // Spaces belong to the word before them, so the steps are "one ", "two  " and "three",
        // undone from the last.
        QTest::newRow("a word with its spaces")
            << QString() << "one two  three" << QStringList{"one two  ", "one ", ""};
        // The result is "cdxyab". The first undo takes "cd" from the front, the second "ab" from
        // the end.
        QTest::newRow("a caret move ends a run") << "xy"
                                                 << "ab^cd" << QStringList{"xyab", "xy"};
        QTest::newRow("a pause ends a run") << QString() << "ab|cd" << QStringList{"ab", ""};
        // The text is "abab ab". Two commits and the space form one step and the commit after the
        // space begins the next, as with typed words.
        QTest::newRow("input method commits run as typing")
            << QString() << "@@ @" << QStringList{"abab ", ""};
        // The undo takes away "cd". The "ef" typed then becomes a step of its own and does not
        // join the earlier "ab".
        QTest::newRow("an undo ends a run") << QString() << "ab|cd~ef" << QStringList{"ab", ""};
        // Four key presses leave "ab", and a single undo brings all four letters back.
        QTest::newRow("a run of Backspace") << "abcdef"
                                            << "<<<<" << QStringList{"abcdef", "abcdef"};
        QTest::newRow("a run of Delete") << "abcdef"
                                         << "^>>>>" << QStringList{"abcdef", "abcdef"};
        QTest::newRow("Backspace then Delete") << "abcdef"
                                               << "<^>" << QStringList{"abcde", "abcdef"};
        // The text goes from "a" to "ax" and back to "a". The last Backspace, the x and the first
        // two Backspaces are three separate steps.
        QTest::newRow("typing breaks a run") << "abc"
                                             << "<<x<" << QStringList{"ax", "a", "abc"};
        // Replacing the selection and typing on make one step, so no undo stops at an empty pane.
        QTest::newRow("typing over a selection") << "one two"
                                                 << "*xy" << QStringList{"one two", "one two"};
        // Delete at the end of the text removes nothing. If it were recorded, the first undo would
        // seem to do nothing and still show "abx".
        QTest::newRow("an edit that changes nothing is no step") << "ab"
                                                                 << "x>" << QStringList{"ab", "ab"};
    }
    void undoStepsAsTextEditsHaveThem() {
        QFETCH(QString, text);
        QFETCH(QString, keys);
        QFETCH(QStringList, afterEachUndo);
        TextPane pane;
        pane.setText(text);
        pane.moveCursor(QTextCursor::End);
        // The clock for typed letters, in milliseconds. Each letter comes 1 after the last; a '|'
        // adds typingPauseMs + 1, so the next letter comes typingPauseMs + 2 after the one before,
        // which is over the limit.
        quint64 clock = 1000;
        for (const QChar key : keys) {
            if (key == u'<')
                QTest::keyClick(&pane, Qt::Key_Backspace);
            else if (key == u'>')
                QTest::keyClick(&pane, Qt::Key_Delete);
            else if (key == u'*')
                pane.selectAll();
            else if (key == u'^')
                pane.moveCursor(QTextCursor::Start);
            else if (key == u'~')
                pane.undo();
            else if (key == u'|')
                clock += pane::PaneUndo::typingPauseMs + 1;
            else if (key == u'@')
                commitFromInputMethod(pane, QStringLiteral("ab"));
            else
                typeAt(pane, key, ++clock);
        }
        const QString done = pane.text();
        for (const QString& expected : afterEachUndo) {
            QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(pane.text(), expected);
        }
        // Redoing everything must lead back to the final text, whatever number of steps the row
        // has undone.
        while (pane.isRedoAvailable())
            pane.redo();
        QCOMPARE(pane.text(), done);
    }

    // Typing after an undo replaces the undone branch: "ab" can no longer be redone, and the
    // surplus redo leaves "c" alone.
    void aNewEditDropsTheStepsToRedo() {
        TextPane pane;
        type(pane, QStringLiteral("ab"));
        pane.undo();
        type(pane, QStringLiteral("c"));
        QVERIFY(!pane.isRedoAvailable());
        pane.redo();
        QCOMPARE(pane.text(), QStringLiteral("c"));
        // The new letter is a step of its own, and behind it is the empty pane, not the dropped
        // "ab".
        pane.undo();
        QCOMPARE(pane.text(), QString());
    }

    // After setText the caret is at 0, and four Deletes remove "abcd" as one step. Undo puts the
    // caret behind the restored letters, at 4; redo removes them and returns it to 0.
    void undoPutsTheCaretAfterWhatItBringsBack() {
        TextPane pane;
        pane.setText(QStringLiteral("abcdef"));
        for (int press = 0; press < 4; ++press)
            QTest::keyClick(&pane, Qt::Key_Delete);
        pane.undo();
        QCOMPARE(pane.cursorPosition(), 4);
        pane.redo();
        QCOMPARE(pane.cursorPosition(), 0);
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
        // The focus has to be elsewhere first, because setFocus on a widget that already has it
        // brings no focus event. The move to the field after the pane, further down, serves the
        // same end.
        shown.before->setFocus();
        QSignalSpy spy(shown.pane, &TextPane::gotFocus);
        shown.pane->setFocus(Qt::FocusReason(reason));
        QCOMPARE(spy.count(), 1);
        shown.after->setFocus();
        shown.pane->setFocus(Qt::FocusReason(reason));
        QCOMPARE(spy.count(), 2);
    }

    // Tab must leave the pane without entering a tab character, which the unchanged "x" confirms
    // at the end.
    void tabMovesTheFocus() {
        ShownPane shown;
        QVERIFY(shown.ready());
        shown.pane->setText(QStringLiteral("x"));
        shown.pane->setFocus();
        QTest::keyClick(shown.pane, Qt::Key_Tab);
        QVERIFY(shown.after->hasFocus());
        shown.pane->setFocus();
        // Shift+Tab arrives as the key Backtab with the Shift modifier still set.
        QTest::keyClick(shown.pane, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(shown.before->hasFocus());
        QCOMPARE(shown.pane->text(), QStringLiteral("x"));
    }

    void mouseMovedOverThePane_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("viewport") << "viewport";
        QTest::newRow("scroll bar") << "scroll bar";
        QTest::newRow("frame") << "frame";
    }
    // Wherever over the pane the pointer moves, the pane reports it once, in viewport coordinates,
    // and the window behind it gets no move event.
    void mouseMovedOverThePane() {
        QFETCH(QString, part);
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        MouseMoveCounter windowMoves;
        // With tracking on, the window would also receive moves made with no button held, so a
        // count of 0 means that the pane kept them.
        shown.window.setMouseTracking(true);
        shown.window.installEventFilter(&windowMoves);
        QWidget* target = part == "viewport"     ? pane.viewport()
                          : part == "scroll bar" ? static_cast<QWidget*>(pane.verticalScrollBar())
                                                 : &pane;
        // For the frame the point is in the leftmost pixel column at half height, outside the
        // viewport.
        const QPoint at = part == "frame" ? QPoint(0, pane.height() / 2) : QPoint(7, 11);
        // Goes by way of the window because mapTo and mapFrom need a parent of the widget, and the
        // scroll bar is no parent of the viewport.
        const QPoint inViewport =
            pane.viewport()->mapFrom(&shown.window, target->mapTo(&shown.window, at));

        QSignalSpy spy(&pane, &TextPane::mouseMovedAt);
        QTest::mouseMove(target, at);
        QTRY_VERIFY(!spy.isEmpty());
        // The wait ends with the first report; this makes sure that one move was not reported
        // twice.
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> arguments = spy.takeFirst();
        QCOMPARE(arguments.at(0).toPoint(), inViewport);
        QCOMPARE(arguments.at(1).value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::NoButton));
        QCOMPARE(windowMoves.moves, 0);
    }

    // Sends the event straight to the viewport, so the buttons and modifiers are exactly those
    // given here.
    void mouseMovedWithButtonsAndModifiers() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        QSignalSpy spy(&pane, &TextPane::mouseMovedAt);
        const QPoint at(20, 30);
        QMouseEvent move(QEvent::MouseMove, at, pane.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton | Qt::MiddleButton, Qt::ShiftModifier | Qt::AltModifier);
        QApplication::sendEvent(pane.viewport(), &move);
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> arguments = spy.takeFirst();
        QCOMPARE(arguments.at(0).toPoint(), at);
        // The signal carries the set of buttons held down, not the event's single button, which is
        // NoButton for a move.
        QCOMPARE(arguments.at(1).value<Qt::MouseButtons>(), Qt::LeftButton | Qt::MiddleButton);
        QCOMPARE(arguments.at(2).value<Qt::KeyboardModifiers>(),
                 Qt::ShiftModifier | Qt::AltModifier);
        // An accepted event is not passed on to the parent widgets.
        QVERIFY(move.isAccepted());
    }
};

TAINOSLOV_TEST_MAIN(TextPaneEditingTest)
#include "test_text_pane_editing.moc"
