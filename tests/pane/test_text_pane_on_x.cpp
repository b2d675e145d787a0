// What the pane does where the platform is X: its selections become the primary
// selection, a middle click pastes it, and Ctrl+K deletes to the line's end.
#include "test_main.h"
#include "text_pane_fixture.h"

using namespace text_pane_fixture;

namespace {

QString primarySelection() {
    return QGuiApplication::clipboard()->text(QClipboard::Selection);
}

// Despite its name it leaves a marker, not an empty selection. A test can then tell a pane that
// set nothing, which leaves "elsewhere", from one that set an empty text.
void clearPrimarySelection() {
    QGuiApplication::clipboard()->setText(QStringLiteral("elsewhere"), QClipboard::Selection);
}

} // namespace

// Every test function passes through init() first, so all are skipped on a platform without a
// primary selection, the deletion by Ctrl+K included. Positions here count CR and LF separately.
class TextPaneOnXTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        if (!QGuiApplication::clipboard()->supportsSelection())
            QSKIP("The platform has no primary selection.");
    }

    void selectionsBecomeThePrimarySelection_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Shift+Right") << "Shift+Right"
                                     << "b";
        QTest::newRow("Ctrl+Shift+End") << "Ctrl+Shift+End"
                                        << "b\r\ncd";
        QTest::newRow("Ctrl+A") << "Ctrl+A"
                                << "ab\r\ncd";
        // The caret starts at 1 in "ab\r\ncd" and the drag ends at 5, between c and d: b is at 1,
        // CR LF at 2 and 3, c at 4.
        QTest::newRow("a mouse drag") << "drag"
                                      << "b\r\nc";
        QTest::newRow("a plain move selects nothing") << "Right"
                                                      << "elsewhere";
    }
    void selectionsBecomeThePrimarySelection() {
        QFETCH(QString, how);
        QFETCH(QString, expected);
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(QStringLiteral("ab\r\ncd"));
        pane.setSelection(1, 1);
        // The marker comes after setText() and setSelection(), so whatever those two do to the
        // primary selection is overwritten and only the action under test counts.
        clearPrimarySelection();
        if (how == "drag") {
            QTest::mousePress(pane.viewport(), Qt::LeftButton, Qt::NoModifier,
                              pane.cursorRect(1).center());
            QTest::mouseMove(pane.viewport(), pane.cursorRect(5).center());
            QTest::mouseRelease(pane.viewport(), Qt::LeftButton, Qt::NoModifier,
                                pane.cursorRect(5).center());
        } else {
            // Apart from "drag", the row's text is itself the key sequence, so a new row needs a
            // spelling that QKeySequence can parse.
            QTest::keySequence(&pane, QKeySequence::fromString(how));
        }
        QCOMPARE(primarySelection(), expected);
    }

    // As a paste, not a drop: line ends of other programs become CR LF.
    void aMiddleClickPastesThePrimarySelection() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(QStringLiteral("abcd"));
        QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"), QClipboard::Selection);
        // The click decides where the text goes: at position 2, between b and c, not at a caret
        // set before.
        QTest::mouseClick(pane.viewport(), Qt::MiddleButton, Qt::NoModifier,
                          pane.cursorRect(2).center());
        QCOMPARE(pane.text(), QStringLiteral("abx\r\nycd"));
        // One undo takes back the whole paste, with the LF that became CR LF.
        pane.undo();
        QCOMPARE(pane.text(), QStringLiteral("abcd"));
    }

    void ctrlKDeletesToTheLineEnd_data() {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in a line") << 1 << 1 << "a\r\ndef";
        // At 3 nothing is left before the CR, so the key does nothing: it doesn't join the line
        // with the next one.
        QTest::newRow("at a line's end") << 3 << 3 << "abc\r\ndef";
        QTest::newRow("in the last line") << 6 << 6 << "abc\r\nd";
        // Deletion starts at the anchor, not at the caret. With the anchor at 2 and the caret at 1
        // only c goes, and b stays though it was selected.
        QTest::newRow("from a selection's anchor") << 2 << 1 << "ab\r\ndef";
    }
    void ctrlKDeletesToTheLineEnd() {
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, expected);
        TextPane pane;
        pane.setText(QStringLiteral("abc\r\ndef"));
        pane.setSelection(anchor, position);
        QTest::keyClick(&pane, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(pane.text(), expected);
    }
};

TAINOSLOV_TEST_MAIN(TextPaneOnXTest)
#include "test_text_pane_on_x.moc"
