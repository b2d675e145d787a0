// The status line names whatever lies under the mouse.
#include "forms/splitter_bar.h"
#include "forms/status_label.h"
#include "main_window_fixture.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QMouseEvent>
#include <QTimer>
#include <optional>

using main_window::Command;
using main_window::readyHint;
using main_window::splitterHint;
using test_support::OpenMainWindow;

namespace {

// The tests send a made-up mouse move to a widget and read the status line's text right after it.
// sendEvent delivers the event before it returns, so no waiting is needed and the real pointer
// plays no part. The hint is worked out when the mouse moves: texts and the current pane have to
// be set first, and a later change needs another move. One test does the same from a timer in the
// middle of a cipher run.
void moveOver(QWidget* widget, QPoint position = QPoint(3, 3)) {
    // The position is inside the widget and is mapped to the screen for the global one. No button
    // is down, so this is hovering and not a drag.
    QMouseEvent event(QEvent::MouseMove, QPointF(position), widget->mapToGlobal(QPointF(position)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The toolbar strip between the clear-current and open buttons, over a separator line.
QPoint toolbarGap() {
    // The horizontal place is given in twips, 840 / 15 = 56 pixels; the vertical one is already in
    // pixels.
    return QPoint(840 / 15, 10);
}

} // namespace

class StatusHintsTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void init() { hooks_.emplace(); }
    void cleanup() { hooks_.reset(); }

    void theStatusLineStartsReady() {
        OpenMainWindow w;
        QCOMPARE(w->LabelStatus->text(), readyHint.toString());
    }

    void eachButtonNamesItsCommand_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("hint");
        // A newly opened window has the source pane current, so the cipher button offers
        // encryption here.
        QTest::newRow("encryptOrDecrypt")
            << Command::encryptOrDecrypt << QStringLiteral("Шифровать исходный текст");
        QTest::newRow("exit") << Command::exit << QStringLiteral("Выйти из программы");
        QTest::newRow("clearAll") << Command::clearAll
                                  << QStringLiteral("Очистить все текстовые окна");
        QTest::newRow("key") << Command::key << QStringLiteral("Задать ключ для шифрования");
        QTest::newRow("about") << Command::about << QStringLiteral("Информация о программе");
        QTest::newRow("clearCurrent")
            << Command::clearCurrent << QStringLiteral("Очистить текущее текстовое окно");
        QTest::newRow("save") << Command::save
                              << QStringLiteral("Сохранить в файл текст текущего окна");
        QTest::newRow("open") << Command::open
                              << QStringLiteral("Открыть текстовый файл в текущее окно");
        QTest::newRow("stop") << Command::stop << QStringLiteral("Остановить шифрование");
    }

    void eachButtonNamesItsCommand() {
        QFETCH(Command, command);
        QFETCH(QString, hint);
        OpenMainWindow w;
        moveOver(w->commandButton(command));
        QCOMPARE(w->LabelStatus->text(), hint);
    }

    void theCipherButtonsHintFollowsTheCurrentPane() {
        OpenMainWindow w;
        w.clickInto(w->Text2);
        moveOver(w->commandButton(Command::encryptOrDecrypt));
        QCOMPARE(w->LabelStatus->text(), QStringLiteral("Дешифровать шифрованный текст"));
        w.clickInto(w->Text1);
        // The hint does not change with the pane by itself; the mouse has to move over the button
        // again.
        moveOver(w->commandButton(Command::encryptOrDecrypt));
        QCOMPARE(w->LabelStatus->text(), QStringLiteral("Шифровать исходный текст"));
    }

    void panesCountTheirCharacters_data() {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("empty source")
            << 1 << QString() << QStringLiteral("Исходный текст (0 символов)");
        // The noun keeps one form whatever the number, so a single character is also counted with
        // "символов".
        QTest::newRow("one character")
            << 2 << QStringLiteral("x") << QStringLiteral("Шифрованный текст (1 символов)");
        // A line break counts as two characters, carriage return and line feed: 2 + 2 + 2 = 6.
        QTest::newRow("two lines of two")
            << 1 << QStringLiteral("ab\r\ncd") << QStringLiteral("Исходный текст (6 символов)");
        // A locale-aware number might put a separator after the 12; the hint must not.
        QTest::newRow("thousands, no grouping")
            << 2 << QString(12345, u'z') << QStringLiteral("Шифрованный текст (12345 символов)");
    }

    void panesCountTheirCharacters() {
        QFETCH(int, pane);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        OpenMainWindow w;
        pane::TextPane* target = pane == 1 ? w->Text1 : w->Text2;
        target->setText(text);
        // In a scrolling text widget the viewport gets the mouse events, so the move goes there
        // and not to the pane itself.
        moveOver(target->viewport());
        QCOMPARE(w->LabelStatus->text(), hint);
    }

    void theRestOfTheWindowIsReady_data() {
        QTest::addColumn<bool>("overStatusLine");
        QTest::newRow("toolbar strip") << false;
        QTest::newRow("status line") << true;
    }

    void theRestOfTheWindowIsReady() {
        QFETCH(bool, overStatusLine);
        OpenMainWindow w;
        // Puts another hint on the status line first. Without it the test would pass on the text
        // the window starts with.
        moveOver(w->commandButton(Command::key));
        if (overStatusLine)
            moveOver(w->LabelStatus);
        else
            QTest::mouseMove(&*w, toolbarGap());
        QCOMPARE(w->LabelStatus->text(), readyHint.toString());
    }

    void theBarInvitesDraggingAndMovesNothing() {
        OpenMainWindow w;
        // Taken before the move, to show that hovering without a pressed button leaves the bar
        // where it is.
        const float top = w->Image1->topTwips();
        moveOver(w->Image1);
        QCOMPARE(w->LabelStatus->text(), splitterHint.toString());
        QCOMPARE(w->Image1->topTwips(), top);
        QCOMPARE(w->Image1->cursor().shape(), Qt::SizeVerCursor);
    }

    void hintsWorkDuringACipherRun() {
        OpenMainWindow w;
        w->Text1->setText(QString(400, u'a'));
        w->Text2->setText(QStringLiteral("abc"));
        QString seen;
        // Fires while the run below processes events. The label is copied on the spot, since it
        // may have changed by the time click returns.
        QTimer::singleShot(0, &*w, [&] {
            moveOver(w->Text1->viewport());
            seen = w->LabelStatus->text();
        });
        w.click(Command::encryptOrDecrypt);
        // An empty string here would mean that the timer did not fire before the run ended.
        QCOMPARE(seen, QStringLiteral("Исходный текст (400 символов)"));
    }
};

TAINOSLOV_TEST_MAIN(StatusHintsTest)
#include "test_status_hints.moc"
