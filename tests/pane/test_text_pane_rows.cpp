// What the pane keeps from before an edit, a caret move, a resize or a new text,
// row layouts and the pixels of rows it does not repaint, shows what a pane given
// the same text afresh shows: both compared as they stand on the screen, or, for
// a pane never shown, where each position stands.
#include "test_main.h"
#include "text_pane_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <functional>
#include <vector>

using namespace text_pane_fixture;

namespace {

using Change = std::function<void(ShownPane&)>;

// Numbered, so that a row shown in another's place cannot look the same.
QString numbered(const QString& sentence, int count) {
    QString text;
    for (int number = 1; number <= count; ++number)
        text += sentence.arg(number);
    return text;
}

// One line without any line break, so all its rows come from wrapping and an edit near the top can
// move the ends of the rows after it.
QString prose() {
    return numbered(QStringLiteral("%1. Утром над рекой стоял туман, и лодки у причала казались "
                                   "серыми тенями на воде. "),
                    12);
}

// Thirty lines, each ending in CR LF, with an empty one after the last. A line with a one-digit
// number has 87 units and one with two digits 88, which is how the positions used below fall into
// lines.
QString proseInLines() {
    return numbered(QStringLiteral("%1. Старик сидел на крыльце, чинил сеть и рассказывал "
                                   "внукам о далёких северных морях.\r\n"),
                    30);
}

// The viewport as the window system shows it once the paints asked for are done.
QImage onScreen(const TextPane& pane) {
    // Delivers the pending layout and paint requests before the grab. Tests also call this
    // function just for that and drop the image: without a paint between two steps there would be
    // no old rows or pixels for the next step to keep.
    QCoreApplication::sendPostedEvents();
    const QWidget& viewport = *pane.viewport();
    // The grab is taken from the top-level window, so the viewport's corner has to be given in
    // that window's coordinates.
    const QPoint at = viewport.mapTo(viewport.window(), QPoint(0, 0));
    return viewport.screen()
        ->grabWindow(viewport.window()->winId(), at.x(), at.y(), viewport.width(),
                     viewport.height())
        .toImage();
}

// Where the pane's second row starts, at the width it has.
int secondRowStart(const TextPane& pane) {
    // Walks on from position 1 until the caret's top differs from that of position 0. The text
    // needs at least two rows: with one row the result is just the text's length, and with an
    // empty text it is 1, past the end.
    const int firstTop = pane.cursorRect(0).y();
    int position = 1;
    while (position < pane.textLength() && pane.cursorRect(position).y() == firstTop)
        ++position;
    return position;
}

void press(TextPane& pane, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&pane, key, modifiers);
}

void caretAt(TextPane& pane, int position) {
    pane.setSelection(position, position);
    onScreen(pane);
}

Change resizedBy(const std::vector<int>& changes) {
    // The list is captured by value because the change runs long after the row was made, when the
    // list passed in is gone. Each number is relative to the width reached so far: 4, -9, 30 gives
    // +4, -5 and +25 against the start, with a paint at each width.
    return [changes](ShownPane& shown) {
        for (const int change : changes) {
            shown.window.resize(shown.window.width() + change, shown.window.height());
            onScreen(*shown.pane);
        }
    };
}

} // namespace

// Test data columns store values by their meta type, and Change is the type of one.
Q_DECLARE_METATYPE(Change)

class TextPaneRowsTest : public QObject {
    Q_OBJECT

private slots:
    // A caret that never blinks stands in both panes alike.
    void initTestCase() { QGuiApplication::styleHints()->setCursorFlashTime(0); }

    void keptRowsShowAsAfresh_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Change>("change");

        QTest::newRow("space typed before a row's first word")
            << prose() << Change([](ShownPane& shown) {
                   caretAt(*shown.pane, secondRowStart(*shown.pane));
                   type(*shown.pane, u" "_s);
               });
        QTest::newRow("last word of a row made too long for it")
            << prose() << Change([](ShownPane& shown) {
                   // With the space that ends the row at start - 1, start - 2 lies just before the
                   // word's final character. The letters thus go into the word, which must move to
                   // the next row once it no longer fits.
                   caretAt(*shown.pane, secondRowStart(*shown.pane) - 2);
                   type(*shown.pane, u"ааааааа"_s);
               });
        QTest::newRow("space between two rows deleted") << prose() << Change([](ShownPane& shown) {
            caretAt(*shown.pane, secondRowStart(*shown.pane));
            press(*shown.pane, Qt::Key_Backspace);
        });
        // The first row has room for a word of one letter, not for the word that
        // follows it: shortened, that word goes back up.
        QTest::newRow("word after a row shortened to fit the row before")
            << QString() << Change([](ShownPane& shown) {
                   TextPane& pane = *shown.pane;
                   // A text without spaces can only break between letters, so the start of the
                   // second row tells how many of these letters fit in a row at the present width
                   // and font.
                   pane.setText(QString(300, u'ш'));
                   const int perRow = secondRowStart(pane);
                   pane.setText(u"жжжжж "_s + QString(perRow - 3, u'ш') + u" конец"_s.repeated(20));
                   onScreen(pane);
                   // The long word starts at 6, after five letters and a space, and has perRow - 3
                   // letters. Selecting from 7 to its end spares one letter. Were perRow 40, the
                   // word would span 6 to 43, and deleting 7 to 43 would leave a word of one
                   // letter, which fits in the row above.
                   pane.setSelection(7, 6 + perRow - 3);
                   onScreen(pane);
                   press(pane, Qt::Key_Delete);
               });
        QTest::newRow("line break typed adds rows below")
            << prose() << Change([](ShownPane& shown) {
                   caretAt(*shown.pane, secondRowStart(*shown.pane) + 5);
                   press(*shown.pane, Qt::Key_Return);
               });
        QTest::newRow("selection over several rows deleted")
            << proseInLines() << Change([](ShownPane& shown) {
                   // Position 30 is in the first line and 200 in the third, which starts at 174.
                   // The deletion takes two line ends and joins what is left of both lines, so all
                   // lines below move up.
                   shown.pane->setSelection(30, 200);
                   onScreen(*shown.pane);
                   press(*shown.pane, Qt::Key_Delete);
               });
        QTest::newRow("edit undone from another row")
            << proseInLines() << Change([](ShownPane& shown) {
                   caretAt(*shown.pane, 300);
                   type(*shown.pane, u"жжж"_s);
                   onScreen(*shown.pane);
                   // The caret leaves the edited line, the fourth, and the view is painted before
                   // the undo. The undo then changes rows other than the one the caret stands in.
                   press(*shown.pane, Qt::Key_Home, Qt::ControlModifier);
                   onScreen(*shown.pane);
                   press(*shown.pane, Qt::Key_Z, Qt::ControlModifier);
               });
        QTest::newRow("paste over rows") << prose() << Change([](ShownPane& shown) {
            // The text pasted has two LF, so the single wrapped line becomes three lines.
            putOnClipboardAsOtherProgram(u"один\nдва\nтри"_s);
            shown.pane->setSelection(20, 150);
            onScreen(*shown.pane);
            paste(*shown.pane);
        });
        QTest::newRow("typed in a view scrolled down")
            << proseInLines() << Change([](ShownPane& shown) {
                   caretAt(*shown.pane, 1500);
                   type(*shown.pane, u"ёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёёё"_s);
               });
        QTest::newRow("typed after the pane grew narrower")
            << prose() << Change([](ShownPane& shown) {
                   caretAt(*shown.pane, 100);
                   shown.window.resize(shown.window.width() - 37, shown.window.height());
                   onScreen(*shown.pane);
                   type(*shown.pane, u"жжжжж жжж"_s);
               });
        // Some rows keep their ends at each new width, others do not.
        QTest::newRow("pane 4 px wider, 9 px narrower, 30 px wider")
            << prose() << resizedBy({4, -9, 30});
        QTest::newRow("pane 4 px narrower, 9 px wider, 40 px narrower")
            << prose() << resizedBy({-4, 9, -40});
        QTest::newRow("pane narrower by steps, the caret in the middle")
            << proseInLines() << Change([](ShownPane& shown) {
                   caretAt(*shown.pane, shown.pane->textLength() / 2);
                   for (int step = 0; step < 6; ++step) {
                       shown.window.resize(shown.window.width() - 3, shown.window.height());
                       onScreen(*shown.pane);
                   }
               });
        QTest::newRow("text replaced whole after an edit")
            << prose() << Change([](ShownPane& shown) {
                   caretAt(*shown.pane, 100);
                   type(*shown.pane, u"жжж"_s);
                   onScreen(*shown.pane);
                   // One wrapped line gives way to thirty short ones, so no row or pixel of the
                   // old text can be right for the new.
                   shown.pane->setText(proseInLines());
               });
        QTest::newRow("selection over rows shrunk")
            << proseInLines() << Change([](ShownPane& shown) {
                   caretAt(*shown.pane, 10);
                   press(*shown.pane, Qt::Key_Down, Qt::ShiftModifier);
                   press(*shown.pane, Qt::Key_Down, Qt::ShiftModifier);
                   press(*shown.pane, Qt::Key_Down, Qt::ShiftModifier);
                   onScreen(*shown.pane);
                   // The text doesn't change here, only the highlight: the row given up by the
                   // selection has to be painted again without it.
                   press(*shown.pane, Qt::Key_Up, Qt::ShiftModifier);
               });
        QTest::newRow("selection turned past its anchor")
            << proseInLines() << Change([](ShownPane& shown) {
                   caretAt(*shown.pane, 200);
                   press(*shown.pane, Qt::Key_Down, Qt::ShiftModifier);
                   onScreen(*shown.pane);
                   press(*shown.pane, Qt::Key_Up, Qt::ShiftModifier);
                   // The first Up brings the caret back to the anchor, the second takes it above,
                   // so rows on both sides of the anchor change their highlight.
                   press(*shown.pane, Qt::Key_Up, Qt::ShiftModifier);
               });
        QTest::newRow("selection over rows collapsed")
            << proseInLines() << Change([](ShownPane& shown) {
                   shown.pane->setSelection(10, 200);
                   onScreen(*shown.pane);
                   press(*shown.pane, Qt::Key_Left);
               });
    }

    // Never shown nor given a text, the pane first meets its width in its first
    // edit: the rows it had were of the empty text before it.
    void firstEditBeforeShownLaysRowsOfTheNewText() {
        TextPane edited;
        edited.resize(300, 200);
        edited.insertPlainText(prose());
        TextPane afresh;
        afresh.resize(300, 200);
        afresh.setText(edited.text());
        // The end is included, as the caret can also stand after the last character.
        for (int position = 0; position <= edited.textLength(); ++position)
            QCOMPARE(edited.cursorRect(position), afresh.cursorRect(position));
    }

    void keptRowsShowAsAfresh() {
        QFETCH(QString, text);
        QFETCH(Change, change);
        ShownPane changed;
        QVERIFY(changed.ready());
        changed.pane->setFocus();
        changed.pane->setText(text);
        // The first paint fills what the pane may keep. Without it the change would meet a pane
        // with nothing old to show.
        onScreen(*changed.pane);
        change(changed);
        // Taken before the second window exists, since that one may cover this window or take the
        // focus, and with it the caret, away.
        const QImage shownAfterChange = onScreen(*changed.pane);

        ShownPane afresh;
        // Sized before it gets its text, so this pane never lays out that text at another width.
        afresh.window.resize(changed.window.size());
        QVERIFY(afresh.ready());
        afresh.pane->setFocus();
        afresh.pane->setText(changed.pane->text());
        afresh.pane->setSelection(changed.pane->anchorPosition(), changed.pane->cursorPosition());
        // Set after the selection, because placing the caret can itself scroll the view. Text,
        // anchor, caret and scroll position must all agree, or the images would differ for reasons
        // other than kept rows.
        afresh.pane->verticalScrollBar()->setValue(changed.pane->verticalScrollBar()->value());
        QCOMPARE(shownAfterChange, onScreen(*afresh.pane));
    }
};

TAINOSLOV_TEST_MAIN(TextPaneRowsTest)
#include "test_text_pane_rows.moc"
