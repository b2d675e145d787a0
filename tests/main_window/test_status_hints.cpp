// The status line names whatever lies under the mouse.
#include "forms/splitter_bar.h"
#include "forms/status_label.h"
#include "main_window_fixture.h"
#include "test_main.h"

#include <QMouseEvent>
#include <QTimer>

using test_support::OpenMainWindow;

namespace {

void moveOver(QWidget* widget, QPoint position = QPoint(3, 3)) {
    QMouseEvent event(QEvent::MouseMove, QPointF(position), widget->mapToGlobal(QPointF(position)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The toolbar strip between Command1(5) and Command1(7), over a separator line.
QPoint toolbarGap() {
    return QPoint(840 / 15, 10);
}

} // namespace

class StatusHintsTest : public QObject {
    Q_OBJECT

private slots:
    void theStatusLineStartsReady() {
        OpenMainWindow w;
        QCOMPARE(w->LabelStatus->text(), QStringLiteral("Готов к работе"));
    }

    void eachButtonNamesItsCommand_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("hint");
        QTest::newRow("0") << 0 << QStringLiteral("Шифровать исходный текст");
        QTest::newRow("1") << 1 << QStringLiteral("Выйти из программы");
        QTest::newRow("2") << 2 << QStringLiteral("Очистить все текстовые окна");
        QTest::newRow("3") << 3 << QStringLiteral("Задать ключ для шифрования");
        QTest::newRow("4") << 4 << QStringLiteral("Информация о программе");
        QTest::newRow("5") << 5 << QStringLiteral("Очистить текущее текстовое окно");
        QTest::newRow("6") << 6 << QStringLiteral("Сохранить в файл текст текущего окна");
        QTest::newRow("7") << 7 << QStringLiteral("Открыть текстовый файл в текущее окно");
        QTest::newRow("8") << 8 << QStringLiteral("Остановить шифрование");
    }

    void eachButtonNamesItsCommand() {
        QFETCH(int, index);
        QFETCH(QString, hint);
        OpenMainWindow w;
        moveOver(w->Command1[std::size_t(index)]);
        QCOMPARE(w->LabelStatus->text(), hint);
    }

    void theCipherButtonsHintFollowsTheCurrentPane() {
        OpenMainWindow w;
        w.clickInto(w->Text2);
        moveOver(w->Command1[0]);
        QCOMPARE(w->LabelStatus->text(), QStringLiteral("Дешифровать шифрованный текст"));
        w.clickInto(w->Text1);
        moveOver(w->Command1[0]);
        QCOMPARE(w->LabelStatus->text(), QStringLiteral("Шифровать исходный текст"));
    }

    void panesCountTheirCharacters_data() {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("empty source")
            << 1 << QString() << QStringLiteral("Исходный текст (0 символов)");
        QTest::newRow("one character")
            << 2 << QStringLiteral("x") << QStringLiteral("Шифрованный текст (1 символов)");
        QTest::newRow("two lines of two")
            << 1 << QStringLiteral("ab\r\ncd") << QStringLiteral("Исходный текст (6 символов)");
        QTest::newRow("thousands, no grouping")
            << 2 << QString(12345, u'z') << QStringLiteral("Шифрованный текст (12345 символов)");
    }

    void panesCountTheirCharacters() {
        QFETCH(int, pane);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        OpenMainWindow w;
        forms::TextPane* target = pane == 1 ? w->Text1 : w->Text2;
        target->setText(text);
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
        moveOver(w->Command1[3]);
        if (overStatusLine)
            moveOver(w->LabelStatus);
        else
            QTest::mouseMove(&*w, toolbarGap());
        QCOMPARE(w->LabelStatus->text(), QStringLiteral("Готов к работе"));
    }

    void theBarInvitesDraggingAndMovesNothing() {
        OpenMainWindow w;
        const float top = w->Image1->Top();
        moveOver(w->Image1);
        QCOMPARE(w->LabelStatus->text(), QStringLiteral("Передвинуть разделитель"));
        QCOMPARE(w->Image1->Top(), top);
        QCOMPARE(w->Image1->cursor().shape(), Qt::SizeVerCursor);
    }

    void hintsWorkDuringACipherRun() {
        OpenMainWindow w;
        w->Text1->setText(QString(400, u'a'));
        w->Text2->setText(QStringLiteral("abc"));
        QString seen;
        QTimer::singleShot(0, &*w, [&] {
            moveOver(w->Text1->viewport());
            seen = w->LabelStatus->text();
        });
        w.click(0);
        QCOMPARE(seen, QStringLiteral("Исходный текст (400 символов)"));
    }
};

TAINOSLOV_TEST_MAIN(StatusHintsTest)
#include "test_status_hints.moc"
