// The pane's text: what goes in comes back exactly, control characters show as
// placeholders, typing and pasting stop at the limit, and rows wrap at words.
#include "pane_test_hooks.h"
#include "test_main.h"
#include "text_pane_fixture.h"

#include <QAccessible>
#include <QScrollBar>
#include <random>

using namespace text_pane_fixture;

namespace {

// Random codes 1-255, as a cipher run leaves them.
QString cipherLike(int length) {
    // The fixed seed gives the same text on every run, so a failing row can be run again on the
    // same characters. Code 0 is outside the range; it is covered by the rows that name it.
    std::mt19937 generator(1251);
    std::uniform_int_distribution<int> code(1, 255);
    QString text;
    for (int index = 0; index < length; ++index)
        text.append(QChar(char16_t(code(generator))));
    return text;
}

QString filler(int length) {
    return QString(length, u'a');
}

// What the pane shows, as a screen reader reads it: its lines, one per CR LF.
QString shownLines(TextPane& pane) {
    // The accessible text carries what is displayed, whereas `pane.text()` gives back the original
    // codes. Turning CR LF into a bare LF lets expected values use "\n" for a line break. A lone
    // LF cannot be confused with it, since it arrives here as the placeholder U+240A.
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&pane)->textInterface();
    return text->text(0, text->characterCount()).replace(u"\r\n"_s, u"\n"_s);
}

} // namespace

// Each slot whose name has a `_data` twin runs once per row of that twin, and the tests build a
// new pane for each run, so no text or caret carries over. Positions given to `cursorRect` count
// UTF-16 units, so CR LF takes two, while `selectDocumentRange` takes places, where CR LF is one.
class TextPaneTextTest : public QObject {
    Q_OBJECT

private slots:
    void textComesBackExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // LF comes at index 10 and CR at 13, so no CR LF pair forms here and both must survive as
        // lone controls.
        QTest::newRow("every code 0-255") << allCodes();
        QTest::newRow("lone CR") << QStringLiteral("a\rb");
        QTest::newRow("lone LF") << QStringLiteral("a\nb");
        // Only the last CR pairs with the LF; the first one is a lone control. A reader that
        // joined the wrong two, or dropped the extra CR, would fail here.
        QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb");
        QTest::newRow("LF CR") << QStringLiteral("a\n\rb");
        QTest::newRow("CR LF LF") << QStringLiteral("a\r\n\nb");
        QTest::newRow("CR LF at start") << QStringLiteral("\r\nab");
        QTest::newRow("CR LF at end") << QStringLiteral("ab\r\n");
        QTest::newRow("only CR LFs") << QStringLiteral("\r\n\r\n");
        QTest::newRow("runs of one control") << QStringLiteral("\n\n\n\x01\x01\r\r\r\n");
        QTest::newRow("NUL") << units({0, 0, 0});
        // `QTextDocument::toPlainText` turns U+00A0 into a space, and U+2028, U+2029, U+FDD0 and
        // U+FDD1 into line feeds. This row and the next three would fail if the text were read
        // back that way.
        QTest::newRow("no-break space") << QStringLiteral("a\u00A0b");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b");
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b");
        QTest::newRow("frame marks") << QStringLiteral("a\uFDD0b\uFDD1c");
        // Qt's text documents use U+FFFC to stand for an embedded object, so a literal one has to
        // be kept as an ordinary character.
        QTest::newRow("object replacement") << QStringLiteral("a\uFFFCb");
        QTest::newRow("tab") << QStringLiteral("a\tb\t");
        QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b");
        // Neither half has its partner, so a detour through UTF-8 would replace both and change
        // the text.
        QTest::newRow("lone surrogates") << units({0xD800, u'x', 0xDC00});
        // Literal placeholder characters stand next to the controls they depict, such as U+240A
        // beside LF and U+FFFD beside 0x85. They look the same on screen, so the pane has to
        // remember which is which and cannot work it out from the character shown.
        QTest::newRow("placeholder look-alikes")
            << QStringLiteral("\u240A\n\u240A\u240D\r\u2421\x7F\uFFFD\x85\uFFFD\u2409\t\u2400");
        QTest::newRow("cipher-like") << cipherLike(TextPane::maxLength);
    }
    void textComesBackExactly() {
        QFETCH(QString, text);
        TextPane pane;
        // The earlier text holds a line break and a control, so anything of it left behind by the
        // second `setText` would show up in the comparison.
        pane.setText(QStringLiteral("previous\r\n\x01"));
        pane.setText(text);
        QCOMPARE(pane.text(), text);
        // The length counts UTF-16 units of the original text: CR LF is two although it shows as
        // one line break, and a surrogate pair is two as well.
        QCOMPARE(pane.textLength(), text.size());
    }

    void setTextPutsTheCaretAtTheStart() {
        TextPane pane;
        pane.setText(QStringLiteral("old\r\ntext"));
        // With the caret moved to the end first, the "x" can land at the start only if `setText`
        // itself resets the caret.
        pane.moveCursor(QTextCursor::End);
        pane.setText(QStringLiteral("a\r\nb\n"));
        type(pane, QStringLiteral("x"));
        QCOMPARE(pane.text(), QStringLiteral("xa\r\nb\n"));
    }

    void setTextIsNotLimited() {
        // Ten units over the limit must all be kept: the limit binds typing and pasting, not text
        // set by the program.
        const QString text = filler(TextPane::maxLength + 10);
        TextPane pane;
        pane.setText(text);
        QCOMPARE(pane.textLength(), text.size());
    }

    void controlsShowAsPlaceholders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CR LF is a line break") << QStringLiteral("ab\r\ncd") << "ab\ncd";
        QTest::newRow("lone CR and LF") << QStringLiteral("a\rb\nc") << "a\u240Db\u240Ac";
        QTest::newRow("NUL, DEL") << units({0, 0x7F}) << "\u2400\u2421";
        // These are the two ends of the range 0x80-0x9F. Both show as the same U+FFFD, so what is
        // displayed does not tell one from the other.
        QTest::newRow("C1") << QStringLiteral("\x80\x9F") << "\uFFFD\uFFFD";
        QTest::newRow("tab stays a tab") << QStringLiteral("a\tb") << "a\tb";
        QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << "a\u240D\nb";
    }
    void controlsShowAsPlaceholders() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        TextPane pane;
        pane.setText(text);
        QCOMPARE(shownLines(pane), shown);
    }

    // As text edits do: a mark after each selected line end, an empty line included,
    // none after the text's end.
    void selectedLineEndsAreMarked() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        // The units are a=0, b=1, CR LF=2-3, CR LF=4-5, c=6, d=7. Position 2 is thus the end of
        // the first line, 4 the empty line, and 8 the end of the text.
        pane.setText(QStringLiteral("ab\r\n\r\ncd"));
        pane.selectAll();
        const QImage image = pane.viewport()->grab().toImage();
        const QColor highlight = pane.palette().color(QPalette::Highlight);
        const auto markedAfter = [&](int position) {
            // Two pixels right of the caret lies just past the line's last character, where only a
            // line end mark could paint the highlight colour.
            const QRect caret = pane.cursorRect(position);
            return image.pixelColor(caret.x() + 2, caret.center().y()) == highlight;
        };
        QVERIFY(markedAfter(2));
        QVERIFY(markedAfter(4));
        QVERIFY(!markedAfter(8));
        // Position 7 lies between "c" and "d". Highlight there shows that the last line is
        // selected, so the missing mark at 8 is not due to an unselected line.
        QVERIFY(image.pixelColor(pane.cursorRect(7).center()) == highlight);
    }

    // Shaped, as the layout of a text edit shapes them, not as spacing characters.
    void combiningMarksTakeNoRoom() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(QStringLiteral("\u0435z"));
        // Position 2 is after the "z". The accented text has one more unit before that point,
        // U+0301, so its matching position is 3; equal x values mean the accent added no width.
        const int plain = pane.cursorRect(2).x();
        pane.setText(accentedLetter());
        QCOMPARE(pane.cursorRect(3).x(), plain);
    }

    void enterInsertsCrLf_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    }
    void enterInsertsCrLf() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TextPane pane;
        QTest::keyClicks(&pane, QStringLiteral("ab"));
        QTest::keyClick(&pane, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyClicks(&pane, QStringLiteral("c"));
        QCOMPARE(pane.text(), QStringLiteral("ab\r\nc"));
        // Five units: "a", "b", CR, LF and "c".
        QCOMPARE(pane.textLength(), 5);
    }

    // `anchor` and `position` are places in `text`; when they are equal there is only a caret. In
    // the last row 0 to 2 selects "x" and \x01, so typing "z" leaves "z\x02y".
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
        // The typed U+240A looks just like the placeholder of the LF before it. It must come back
        // as U+240A and not turn into a second LF.
        QTest::newRow("look-alike after its control") << QStringLiteral("\n") << 1 << 1 << "\u240A"
                                                      << "\n\u240A";
        QTest::newRow("over selected placeholders") << QStringLiteral("x\x01\x02y") << 1 << 3 << "z"
                                                    << "xzy";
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
        QCOMPARE(pane.text(), expected);

        // The typing above has changed the text and the caret, so both are set again before the
        // same input arrives as an input method commit, which reaches the pane as a different
        // event.
        pane.setText(text);
        selectDocumentRange(pane, anchor, position);
        commitFromInputMethod(pane, typed);
        QCOMPARE(pane.text(), expected);
    }

    // Shift+Space gives them on some layouts.
    void joinersAreTyped_data() {
        QTest::addColumn<QString>("joiner");
        QTest::newRow("zero-width non-joiner") << QStringLiteral("\u200C");
        QTest::newRow("zero-width joiner") << QStringLiteral("\u200D");
    }
    void joinersAreTyped() {
        QFETCH(QString, joiner);
        TextPane pane;
        // The key is Space but the event's text is the joiner. The pane must insert that text,
        // neither a space nor nothing, even though a joiner has no visible form.
        QTest::sendKeyEvent(QTest::Click, &pane, Qt::Key_Space, joiner, Qt::ShiftModifier);
        QCOMPARE(pane.text(), joiner);
    }

    void textInsertedByTheWidgetsOwnCallsIsPlain_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("after a pictured control") << QStringLiteral("\n") << "ab";
        QTest::newRow("after a coded control") << QStringLiteral("\x85") << "ab";
        QTest::newRow("after a literal picture") << QStringLiteral("\u240A") << "ab";
        // A TAB is displayed as a tab, not as U+2409, so a literal U+2409 never stands for a
        // control and must stay as it is.
        QTest::newRow("the picture of TAB, which has none") << QStringLiteral("x") << "\u2409";
    }
    void textInsertedByTheWidgetsOwnCallsIsPlain() {
        QFETCH(QString, text);
        QFETCH(QString, inserted);
        TextPane pane;
        pane.setText(text);
        // `setText` leaves the caret at the start, so without this move the insertion would come
        // before the control instead of right after it.
        pane.moveCursor(QTextCursor::End);
        pane.insertPlainText(inserted);
        QCOMPARE(pane.text(), text + inserted);
    }

    void typingAndPastingStopAtMaxLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("beeps");
        const int max = TextPane::maxLength;
        const QString nearlyFull = filler(max - 1);
        const QString full = filler(max);
        QTest::newRow("a key that fits") << nearlyFull << max - 1 << max - 1 << "type"
                                         << "b" << nearlyFull + "b" << false;
        QTest::newRow("a key in a full pane") << full << max << max << "type"
                                              << "b" << full << true;
        // Enter adds CR LF, two units, and only one is free. It is refused whole, so no lone CR is
        // left behind.
        QTest::newRow("Enter needs two") << nearlyFull << 0 << 0 << "enter"
                                         << "" << nearlyFull << true;
        // The selected unit is freed before the limit is applied: max - 1 + 1 = max, so the key
        // fits and there is no beep.
        QTest::newRow("a key over a selection") << full << 0 << 1 << "type"
                                                << "b"
                                                << "b" + full.mid(1) << false;
        QTest::newRow("an input method commit is cut")
            << nearlyFull << max - 1 << max - 1 << "commit"
            << "bc" << nearlyFull + "b" << true;
        QTest::newRow("a paste is cut") << filler(max - 3) << 0 << 0 << "paste"
                                        << "bcdef"
                                        << "bcd" + filler(max - 3) << true;
        // Three units are free. "b" and "c" take two, and the pasted LF counts as CR LF, which
        // needs two more where one is left. The paste stops there, and the "d" is dropped too,
        // although it alone would fit.
        QTest::newRow("a paste does not split CR LF") << filler(max - 3) << 0 << 0 << "paste"
                                                      << "bc\nd"
                                                      << "bc" + filler(max - 3) << true;
        QTest::newRow("a paste does not split a surrogate pair")
            << nearlyFull << 0 << 0 << "paste"
            << "\U0001F600" << nearlyFull << true;
        // From max - 2 to max - 1 is one place but two units, the CR LF. Replacing it frees
        // exactly the two that "bc" needs.
        QTest::newRow("a selected CR LF makes room for two")
            << filler(max - 2) + "\r\n"
            << max - 2 << max - 1 << "paste"
            << "bc" << filler(max - 2) + "bc" << false;
        // Replacing everything frees max units, so the last five of the paste are cut. Its leading
        // "b" tells the pasted text from the old, which is otherwise the same letter.
        QTest::newRow("a full paste over a selection")
            << full << 0 << max << "paste" << filler(max + 5).replace(0, 1, "b")
            << "b" + filler(max - 1) << true;
    }
    void typingAndPastingStopAtMaxLength() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(bool, beeps);
        test_support::PaneTestHooks hooks;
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
        QCOMPARE(pane.textLength(), expected.size());
        QVERIFY(pane.text() == expected);
        // One beep per refused or shortened input, however much was lost: the paste of "bcdef"
        // drops two units and still beeps once.
        QCOMPARE(pane::recordedBeepsForTests(), beeps ? 1 : 0);
    }

    void aKeyRefusedAtTheLimitBringsTheCaretBack() {
        test_support::PaneTestHooks hooks;
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        // Each line is 42 units. Whole lines and then the remainder as filler add up to exactly
        // `maxLength`, so the next key has no room.
        const QString line = QString(40, u'a') + u"\r\n"_s;
        pane.setText(line.repeated(TextPane::maxLength / line.size()) +
                     filler(TextPane::maxLength % line.size()));
        QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
        pane.verticalScrollBar()->setValue(0);
        // The caret must be out of view before the key is sent, or the last check would pass
        // without any scrolling.
        QVERIFY(!pane.viewport()->rect().contains(pane.cursorRect(pane.cursorPosition())));
        type(pane, QStringLiteral("b"));
        QCOMPARE(pane.textLength(), TextPane::maxLength);
        QCOMPARE(pane::recordedBeepsForTests(), 1);
        QVERIFY(pane.viewport()->rect().contains(pane.cursorRect(pane.cursorPosition())));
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
        const int rowStartX = pane.cursorRect(0).x();
        int rows = 1;
        // A row starts where the caret's y differs from that of the position before. Each such
        // position must be at the left edge and follow a space, which means no word was broken.
        for (int position = 1; position < text.size(); ++position) {
            if (pane.cursorRect(position).y() == pane.cursorRect(position - 1).y())
                continue;
            ++rows;
            QCOMPARE(pane.cursorRect(position).x(), rowStartX);
            QCOMPARE(text[position - 1], QChar(u' '));
        }
        // Guards the loop above, which would also pass if the text had never wrapped.
        QVERIFY(rows > 10);

        // With no space to break at, the single long word has to continue on a lower row.
        pane.setText(QString(300, u'x'));
        QVERIFY(pane.cursorRect(300).y() > pane.cursorRect(0).y());
        // Position 2 follows the first TAB and 4 the second, so the stops lie at multiples of 80
        // pixels from the start of the row, not 80 after each letter.
        pane.setText(QStringLiteral("a\tb\tc"));
        QCOMPARE(pane.cursorRect(2).x() - rowStartX, 80);
        QCOMPARE(pane.cursorRect(4).x() - rowStartX, 160);
    }

    // Five tab stops of 80 pixels fill a row 396 pixels wide (404 less the margins);
    // the TAB that ends at 400 may stand past the edge, as spaces do.
    void rowsWithTabsWrapAtTheirTabStops() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        // Widens the window by what the viewport lacks: a viewport of 380 in a window of 400 would
        // give 424. The new size may arrive later, hence the retrying comparison below.
        shown.window.resize(shown.window.width() + 404 - pane.viewport()->width(),
                            shown.window.height());
        QTRY_COMPARE(pane.viewport()->width(), 404);
        const QString chunk = QStringLiteral("aaaaa\t");
        pane.setText(chunk.repeated(10));
        QList<int> rowStarts;
        for (int position = 0; position < pane.textLength(); ++position) {
            if (position == 0 || pane.cursorRect(position).y() != pane.cursorRect(position - 1).y())
                rowStarts.append(position);
        }
        // A chunk is 6 units and fills one 80-pixel stop, so five chunks end at 400 and the second
        // row starts at unit 30. Breaking before the TAB that crosses 396 would give another
        // start.
        QCOMPARE(rowStarts, (QList<int>{0, 5 * int(chunk.size())}));
        QCOMPARE(pane.cursorRect(4 * int(chunk.size())).x() - pane.cursorRect(0).x(), 320);
    }
};

TAINOSLOV_TEST_MAIN(TextPaneTextTest)
#include "test_text_pane_text.moc"
