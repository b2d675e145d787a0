// What the pane exchanges with other programs: the clipboard and the context
// menu, drag and drop, input methods and screen readers.
#include "test_main.h"
#include "text_pane_fixture.h"

#include <QAccessible>
#include <QDrag>
#include <QLibraryInfo>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTranslator>
#include <memory>
#include <utility>

using namespace text_pane_fixture;

// Most slots build fresh panes, act through the clipboard, key events, input method events or the
// accessibility interface, and compare text() to the exact result, control codes and line ends
// included. Two kinds of position are in use. Those given to setSelection() count CR and LF
// separately, while those given to selectDocumentRange() count a CR LF as one, so the same number
// can mean different places once a line end comes before it.
class TextPaneExchangeTest : public QObject {
    Q_OBJECT

private slots:
    void inputMethodReplacesTheRangeItNames() {
        TextPane pane;
        pane.setText(QStringLiteral("\x01xy"));
        pane.moveCursor(QTextCursor::End);
        // The range is relative to the caret. From position 3, an offset of -2 and a length of 1
        // name the x at position 1, so Z replaces it and y stays. The control code in front takes
        // one position like a letter.
        commitFromInputMethod(pane, QStringLiteral("Z"), -2, 1);
        QCOMPARE(pane.text(), QStringLiteral("\x01Zy"));
    }

    void pastedTextOfOtherProgramsGetsCrLf_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LF") << QStringLiteral("a\nb\n") << "a\r\nb\r\n";
        QTest::newRow("CR") << QStringLiteral("a\rb\r") << "a\r\nb\r\n";
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << "a\r\nb";
        // Only CR followed by LF is one line end. In LF CR each code ends a line by itself, so it
        // becomes two CR LF, and in CR CR LF the first CR stands alone while the other two codes
        // form a pair.
        QTest::newRow("LF CR is two") << QStringLiteral("a\n\rb") << "a\r\n\r\nb";
        QTest::newRow("CR CR LF is two") << QStringLiteral("\r\r\n") << "\r\n\r\n";
        QTest::newRow("other controls stay") << QStringLiteral("\x01\t\x7F") << "\x01\t\x7F";
    }
    void pastedTextOfOtherProgramsGetsCrLf() {
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        TextPane pane;
        pane.setText(QStringLiteral("[\x01]"));
        // The paste lands on a selected control code, so it must replace a selection as well as
        // convert line ends. The brackets show that nothing beyond the selection is touched.
        selectDocumentRange(pane, 1, 2);
        putOnClipboardAsOtherProgram(pasted);
        paste(pane);
        QCOMPARE(pane.text(), "[" + expected + "]");
        // The length counts CR and LF separately: "a\nb\n" becomes six units, which with the two
        // brackets make 8.
        QCOMPARE(pane.textLength(), expected.size() + 2);
    }

    // The anchor and position columns are document positions, where a CR LF pair takes one place
    // but a lone CR or LF also takes one.
    void copyAndPasteBetweenPanesKeepTheExactText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("copied");
        const QString codes = allCodes();
        QTest::newRow("every code") << codes << 0 << int(codes.size()) << codes;
        // Six codes make four positions: CR LF, CR, CR LF, LF. The range 0 to 4 is thus the whole
        // text.
        QTest::newRow("lone CR and LF")
            << QStringLiteral("\r\n\r\r\n\n") << 0 << 4 << "\r\n\r\r\n\n";
        QTest::newRow("part across a block break")
            << QStringLiteral("ab\x01\r\n\x02\u2029cd") << 1 << 6 << "b\x01\r\n\x02\u2029";
        QTest::newRow("part inside a run") << QStringLiteral("\n\n\n\n") << 1 << 3 << "\n\n";
        QTest::newRow("up to a line end") << QStringLiteral("ab\r\ncd") << 0 << 2 << "ab";
        // One position covers the whole pair, so a selection from 2 to 3 copies both CR and LF.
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
        // The plain text other programs read must already be exact. The paste below checks
        // separately that a pane takes it back unchanged: here a lone CR or LF stays alone, unlike
        // in text put on the clipboard as another program's.
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        paste(target);
        QCOMPARE(target.text(), copied);
        QCOMPARE(source.text(), text);
    }

    void cutMovesTheExactText() {
        const QString text = QStringLiteral("a\r\x01\r\nb");
        TextPane source;
        TextPane target;
        source.setText(text);
        // The positions are a 0, CR 1, \x01 2, CR LF 3, b 4, so the range 1 to 4 takes everything
        // between the two letters, and the lone CR must arrive in the target without an LF.
        selectDocumentRange(source, 1, 4);
        QTest::keyClick(&source, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(source.text(), QStringLiteral("ab"));
        paste(target);
        QCOMPARE(target.text(), QStringLiteral("\r\x01\r\n"));
    }

    void theContextMenuHasTheTextEditsRussianTexts() {
        QTranslator russian;
        QVERIFY(russian.load(QLocale(QStringLiteral("ru")), QStringLiteral("qtbase"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        // The translator has to be installed before either menu is created, since the action texts
        // are made then. It is removed before the first check that could leave the function early,
        // so that later tests don't run in Russian.
        QCoreApplication::installTranslator(&russian);
        TextPane pane;
        pane.setText(QStringLiteral("text"));
        pane.selectAll();
        QPlainTextEdit edit(QStringLiteral("text"));
        // Both widgets hold the same text, wholly selected, because which actions are enabled
        // depends on the selection.
        edit.selectAll();
        const std::unique_ptr<QMenu> ours(pane.createStandardContextMenu());
        const std::unique_ptr<QMenu> theirs(edit.createStandardContextMenu());
        QCoreApplication::removeTranslator(&russian);
        // Appends + to the text of an enabled action and - to that of a disabled one. Comparing
        // the lists then checks wording, state, order and number of the entries at once.
        const auto texts = [](const QMenu& menu) {
            QStringList texts;
            for (const QAction* action : menu.actions())
                texts << action->text() + (action->isEnabled() ? u"+"_s : u"-"_s);
            return texts;
        };
        QCOMPARE(texts(*ours), texts(*theirs));
        // Two untranslated menus would be equal too, so one Russian word is looked for to show
        // that the translation took effect.
        QVERIFY(texts(*ours).join(QString()).contains(u"Копировать"_s));
    }

    void inputMethodsSeeTheLineAndEditInPlace() {
        TextPane pane;
        pane.setText(QStringLiteral("ab\r\ncd"));
        // Position 5 lies between c and d, as CR and LF hold 2 and 3. The line starts at 4, so the
        // input method is told of the text "cd" with the caret at 5 - 4 = 1, not of the whole
        // text.
        pane.setSelection(5, 5);
        QCOMPARE(pane.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("cd"));
        QCOMPARE(pane.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
        QCOMPARE(pane.inputMethodQuery(Qt::ImMaximumTextLength).toInt(), TextPane::maxLength);
        QVERIFY(pane.inputMethodQuery(Qt::ImEnabled).toBool());
        QCOMPARE(pane.inputMethodQuery(Qt::ImCursorRectangle).toRect(), pane.cursorRect(5));

        // Text still being composed is shown at the caret but is not part of text() until it is
        // committed. The commit then puts z at 5 and moves the caret to 6.
        QInputMethodEvent preedit(QStringLiteral("xy"), {});
        QApplication::sendEvent(&pane, &preedit);
        QCOMPARE(pane.text(), QStringLiteral("ab\r\ncd"));
        commitFromInputMethod(pane, QStringLiteral("z"));
        QCOMPARE(pane.text(), QStringLiteral("ab\r\nczd"));
        QCOMPARE(pane.cursorPosition(), 6);
    }

    void aScreenReaderReadsAndEditsThePane() {
        // The pane is shown because the character rectangles asked for below are in screen
        // coordinates.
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
        // Accessible offsets count CR and LF separately, and the picture of NUL takes one unit as
        // NUL does, so offsets a screen reader finds in the text it reads fit the pane's own
        // positions.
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
        // Dropping the selection leaves the caret at 6, the end it had reached, rather than moving
        // it back to 4.
        QCOMPARE(text->cursorPosition(), 6);

        const QRect place = text->characterRect(4);
        QVERIFY(!place.isEmpty());
        // The two calls must be inverses: the centre of the rectangle of b leads back to offset 4.
        QCOMPARE(text->offsetAtPoint(place.center()), 4);

        QAccessibleEditableTextInterface* editable = face->editableTextInterface();
        QVERIFY(editable);
        editable->insertText(6, QStringLiteral("d"));
        // The edits build on one another. With d inserted at the end, replacing 0 to 2 turns a and
        // NUL into Z, which puts CR LF at 1 and 2. Deleting 1 to 3, the end not included, then
        // joins the lines to "Zbcd".
        editable->replaceText(0, 2, QStringLiteral("Z"));
        editable->deleteText(1, 3);
        QCOMPARE(pane.text(), QStringLiteral("Zbcd"));
        // Each accessible edit is an undo step of its own: one undo brings back only the CR LF
        // deleted last and leaves Z and d in place.
        pane.undo();
        QCOMPARE(pane.text(), units({u'Z', u'\r', u'\n', u'b', u'c', u'd'}));
    }

    void aScreenReaderHearsABackwardSelectionInOrder() {
        TextPane pane;
        pane.setText(QStringLiteral("abcdef"));
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(&pane)->textInterface();
        // The anchor is 6 and the caret 1. What is reported must still have the smaller offset
        // first, hence 1 and 6.
        text->setSelection(0, 6, 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(std::make_pair(start, end), std::make_pair(1, 6));
    }

    void aScreenReadersLineEndsBecomeCrLf_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        // Inserted at 1, the text lands between a and b. The replacing rows take away the a at 0
        // instead, so their results start with x.
        QTest::newRow("inserted LF") << "insert" << QStringLiteral("x\ny") << "ax\r\nybc";
        QTest::newRow("replacing CR") << "replace" << QStringLiteral("x\ry") << "x\r\nybc";
        QTest::newRow("CR LF stays") << "replace" << QStringLiteral("x\r\n") << "x\r\nbc";
    }
    void aScreenReadersLineEndsBecomeCrLf() {
        QFETCH(QString, how);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        TextPane pane;
        pane.setText(QStringLiteral("abc"));
        QAccessibleEditableTextInterface* editable =
            QAccessible::queryAccessibleInterface(&pane)->editableTextInterface();
        if (how == "insert")
            editable->insertText(1, given);
        else
            editable->replaceText(0, 1, given);
        QCOMPARE(pane.text(), expected);
    }

    void aDropChangesNothing() {
        TextPane pane;
        pane.setText(QStringLiteral("kept\r"));
        QVERIFY(!pane.acceptDrops());
        QVERIFY(!pane.viewport()->acceptDrops());

        // The three events come in the order of a real drag, and the drop is sent whatever became
        // of the first two. The lone CR in the text would show a change even if only line ends
        // were rewritten.
        QMimeData data;
        data.setText(QStringLiteral("dropped"));
        const QPointF at(5, 5);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane.viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(pane.text(), QStringLiteral("kept\r"));
    }

    void pressingOnTheSelectionStartsNoDrag() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(QStringLiteral("dragged text stays"));
        pane.selectAll();
        // A point within the selected text, since only a press on a selection could begin a drag.
        // The later move by 100 and 60 pixels is well beyond the usual distance at which a drag
        // starts.
        const QPoint inside = pane.cursorRect(3).center();

        // Set by the timer, which fires either in processEvents() below or inside the loop of a
        // drag. It must be queued before the mouse events: a drag's loop would hold up the mouse
        // calls, and nothing after them could end it.
        bool dragStarted = false;
        // A drag runs its own event loop; end it, should one begin.
        QTimer::singleShot(0, &pane, [&] {
            // A QDrag is a child of the object it was created for, so one begun by the pane or its
            // viewport is found among the pane's descendants.
            dragStarted = !pane.findChildren<QDrag*>().isEmpty();
            if (dragStarted)
                QTest::keyClick(&pane, Qt::Key_Escape);
        });
        QTest::mousePress(pane.viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseMove(pane.viewport(), inside + QPoint(100, 60));
        QCoreApplication::processEvents();
        QTest::mouseRelease(pane.viewport(), Qt::LeftButton, Qt::NoModifier,
                            inside + QPoint(100, 60));
        QVERIFY(!dragStarted);
        QCOMPARE(pane.text(), QStringLiteral("dragged text stays"));
    }
};

TAINOSLOV_TEST_MAIN(TextPaneExchangeTest)
#include "test_text_pane_exchange.moc"
