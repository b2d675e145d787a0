#include "forms/text_pane.h"
#include "test_main.h"

#include <QClipboard>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QObject>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <random>

using forms::TextPane;

namespace {

QString allCodes() {
    QString text;
    for (int code = 0; code <= 255; ++code)
        text.append(QChar(char16_t(code)));
    return text;
}

// Random codes 1-255, as a cipher run leaves them.
QString cipherLike(int length) {
    std::mt19937 generator(1251);
    std::uniform_int_distribution<int> code(1, 255);
    QString text;
    for (int index = 0; index < length; ++index)
        text.append(QChar(char16_t(code(generator))));
    return text;
}

QString units(std::initializer_list<char16_t> codes) {
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

QString filler(int length) {
    return QString(length, u'a');
}

// What the pane shows: its blocks' texts, one line each.
QString shownLines(const TextPane& pane) {
    QStringList lines;
    for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines.join(u'\n');
}

// Key presses that carry any text, Cyrillic and symbols included.
void type(TextPane& pane, const QString& text) {
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, &pane, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

void selectDocumentRange(TextPane& pane, int anchor, int position) {
    QTextCursor cursor = pane.textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    pane.setTextCursor(cursor);
}

void putOnClipboardAsOtherProgram(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void paste(TextPane& pane) {
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
}

void commitFromInputMethod(TextPane& pane, const QString& text, int replacementStart = 0,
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

class MouseMoveCounter : public QObject {
public:
    int moves = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove)
            ++moves;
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
        QTest::newRow("lone surrogates") << units({0xD800, u'x', 0xDC00});
        QTest::newRow("placeholder look-alikes")
            << QStringLiteral("\u240A\n\u240A\u240D\r\u2421\x7F\uFFFD\x85\uFFFD\u2409\t\u2400");
        QTest::newRow("cipher-like") << cipherLike(TextPane::MaxLength);
    }
    void textComesBackExactly() {
        QFETCH(QString, text);
        TextPane pane;
        pane.setText(QStringLiteral("previous\r\n\x01"));
        pane.setText(text);
        QCOMPARE(pane.Text(), text);
        QCOMPARE(pane.TextLength(), text.size());
    }

    void setTextPutsTheCaretAtTheStart() {
        TextPane pane;
        pane.setText(QStringLiteral("old\r\ntext"));
        pane.moveCursor(QTextCursor::End);
        pane.setText(QStringLiteral("a\r\nb\n"));
        type(pane, QStringLiteral("x"));
        QCOMPARE(pane.Text(), QStringLiteral("xa\r\nb\n"));
    }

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
        QCOMPARE(pane.Text(), QStringLiteral("ab\r\nc"));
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
        QCOMPARE(pane.Text(), expected);

        pane.setText(text);
        selectDocumentRange(pane, anchor, position);
        commitFromInputMethod(pane, typed);
        QCOMPARE(pane.Text(), expected);
    }

    void textInsertedByTheWidgetsOwnCallsIsPlain_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("after a pictured control") << QStringLiteral("\n") << "ab";
        QTest::newRow("after a coded control") << QStringLiteral("\x85") << "ab";
        QTest::newRow("after a literal picture") << QStringLiteral("\u240A") << "ab";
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
        commitFromInputMethod(pane, QStringLiteral("Z"), -2, 1);
        QCOMPARE(pane.Text(), QStringLiteral("\x01Zy"));
    }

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
        QTest::newRow("Backspace over CR LF")
            << QStringLiteral("\x01\r\n\x02") << 2 << 2 << int(Qt::Key_Backspace) << "\x01\x02";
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
        QTest::newRow("LF CR is two") << QStringLiteral("a\n\rb") << "a\r\n\r\nb";
        QTest::newRow("CR CR LF is two") << QStringLiteral("\r\r\n") << "\r\n\r\n";
        QTest::newRow("other controls stay") << QStringLiteral("\x01\t\x7F") << "\x01\t\x7F";
    }
    void pastedTextOfOtherProgramsGetsCrLf() {
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        TextPane pane;
        pane.setText(QStringLiteral("[\x01]"));
        selectDocumentRange(pane, 1, 2);
        putOnClipboardAsOtherProgram(pasted);
        paste(pane);
        QCOMPARE(pane.Text(), "[" + expected + "]");
        QCOMPARE(pane.TextLength(), expected.size() + 2);
    }

    void copyAndPasteBetweenPanesKeepTheExactText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("copied");
        const QString codes = allCodes();
        QTest::newRow("every code") << codes << 0 << int(codes.size()) << codes;
        QTest::newRow("lone CR and LF")
            << QStringLiteral("\r\n\r\r\n\n") << 0 << 4 << "\r\n\r\r\n\n";
        QTest::newRow("part across a block break")
            << QStringLiteral("ab\x01\r\n\x02\u2029cd") << 1 << 6 << "b\x01\r\n\x02\u2029";
        QTest::newRow("part inside a run") << QStringLiteral("\n\n\n\n") << 1 << 3 << "\n\n";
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
        const int max = TextPane::MaxLength;
        const QString nearlyFull = filler(max - 1);
        const QString full = filler(max);
        QTest::newRow("a key that fits") << nearlyFull << max - 1 << max - 1 << "type"
                                         << "b" << nearlyFull + "b";
        QTest::newRow("a key in a full pane") << full << max << max << "type"
                                              << "b" << full;
        QTest::newRow("Enter needs two") << nearlyFull << 0 << 0 << "enter"
                                         << "" << nearlyFull;
        QTest::newRow("a key over a selection") << full << 0 << 1 << "type"
                                                << "b"
                                                << "b" + full.mid(1);
        QTest::newRow("an input method commit is cut")
            << nearlyFull << max - 1 << max - 1 << "commit"
            << "bc" << nearlyFull + "b";
        QTest::newRow("a paste is cut") << filler(max - 3) << 0 << 0 << "paste"
                                        << "bcdef"
                                        << "bcd" + filler(max - 3);
        QTest::newRow("a paste does not split CR LF") << filler(max - 3) << 0 << 0 << "paste"
                                                      << "bc\nd"
                                                      << "bc" + filler(max - 3);
        QTest::newRow("a paste does not split a surrogate pair") << nearlyFull << 0 << 0 << "paste"
                                                                 << "\U0001F600" << nearlyFull;
        QTest::newRow("a selected CR LF makes room for two") << filler(max - 2) + "\r\n"
                                                             << max - 2 << max - 1 << "paste"
                                                             << "bc" << filler(max - 2) + "bc";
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
        QVERIFY(pane.Text() == expected);
    }

    void aDropChangesNothing() {
        TextPane pane;
        pane.setText(QStringLiteral("kept\r"));
        QVERIFY(!pane.acceptDrops());
        QVERIFY(!pane.viewport()->acceptDrops());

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
        QCOMPARE(pane.Text(), QStringLiteral("kept\r"));
    }

    void pressingOnTheSelectionStartsNoDrag() {
        ShownPane shown;
        QVERIFY(shown.ready());
        TextPane& pane = *shown.pane;
        pane.setText(QStringLiteral("dragged text stays"));
        pane.selectAll();
        QTextCursor third(pane.document());
        third.setPosition(3);
        const QPoint inside = pane.cursorRect(third).center();

        bool dragStarted = false;
        // A drag runs its own event loop; end it, should one begin.
        QTimer::singleShot(0, &pane, [&] {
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
        shown.before->setFocus();
        QSignalSpy spy(shown.pane, &TextPane::gotFocus);
        shown.pane->setFocus(Qt::FocusReason(reason));
        QCOMPARE(spy.count(), 1);
        shown.after->setFocus();
        shown.pane->setFocus(Qt::FocusReason(reason));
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
        shown.window.installEventFilter(&windowMoves);
        QWidget* target = part == "viewport"     ? pane.viewport()
                          : part == "scroll bar" ? static_cast<QWidget*>(pane.verticalScrollBar())
                                                 : &pane;
        const QPoint at = part == "frame" ? QPoint(0, pane.height() / 2) : QPoint(7, 11);
        const QPoint inViewport =
            pane.viewport()->mapFrom(&shown.window, target->mapTo(&shown.window, at));

        QSignalSpy spy(&pane, &TextPane::mouseMoved);
        QTest::mouseMove(target, at);
        QTRY_VERIFY(!spy.isEmpty());
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> arguments = spy.takeFirst();
        QCOMPARE(arguments.at(0).value<std::int16_t>(), std::int16_t(0));
        QCOMPARE(arguments.at(2).toFloat(), float(inViewport.x()) * 15.0f);
        QCOMPARE(arguments.at(3).toFloat(), float(inViewport.y()) * 15.0f);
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
        QCOMPARE(arguments.at(0).value<std::int16_t>(), std::int16_t(1 | 4));
        QCOMPARE(arguments.at(1).value<std::int16_t>(), std::int16_t(1 | 4));
        QCOMPARE(arguments.at(2).toFloat(), 300.0f);
        QCOMPARE(arguments.at(3).toFloat(), 450.0f);
        QVERIFY(move.isAccepted());
    }
};

TAINOSLOV_TEST_MAIN(TestTextPane)
#include "test_text_pane.moc"
