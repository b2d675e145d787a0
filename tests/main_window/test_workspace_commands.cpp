// The toolbar commands and the panes' focus, driven through real clicks and keys.
#include "cipher/apply_cipher.h"
#include "forms/message_boxes.h"
#include "key_dialog/current_key.h"
#include "main_window_fixture.h"
#include "test_main.h"

#include <QTimer>

using test_support::OpenMainWindow;

namespace {

QString encryptedWithCurrentKey(const QString& text) {
    bool running = true;
    cipher::CipherHooks quiet;
    quiet.processEvents = [] {};
    return cipher::ApplyCipher(text, key_dialog::CurrentKey, running, quiet);
}

} // namespace

class WorkspaceCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        key_dialog::CurrentKey = key_dialog::DefaultKey();
        forms::MessageBoxes::interceptForTests();
        forms::MessageBoxes::clearShownTexts();
    }

    void startsEncryptingFromTheSourcePane() {
        OpenMainWindow window;
        QVERIFY(window.isActive());
        QCOMPARE(window->Command1[0]->toolTip(), QStringLiteral("Шифровать"));
        QCOMPARE(window->currentPane(), 1);
    }

    void focusTurnsTheDirection() {
        OpenMainWindow window;
        window.clickInto(window->Text2);
        QCOMPARE(window->Command1[0]->toolTip(), QStringLiteral("Дешифровать"));
        QCOMPARE(window->currentPane(), 2);
        window.clickInto(window->Text1);
        QCOMPARE(window->Command1[0]->toolTip(), QStringLiteral("Шифровать"));
        QCOMPARE(window->currentPane(), 1);
    }

    void encryptThenDecryptRestoresTheText() {
        OpenMainWindow window;
        window.clickInto(window->Text1);
        test_support::typeText(window->Text1, QStringLiteral("Тайна, 42!"));
        QTest::keyClick(window->Text1, Qt::Key_Return);
        test_support::typeText(window->Text1, QStringLiteral("вторая строка"));
        const QString source = window->Text1->Text();
        QCOMPARE(source, QStringLiteral("Тайна, 42!\r\nвторая строка"));

        window.click(0);
        QCOMPARE(window->Text2->Text(), encryptedWithCurrentKey(source));
        QVERIFY(window->Text2->Text() != source);
        QCOMPARE(window->Text2->hasFocus(), true);
        QCOMPARE(window->Command1[0]->toolTip(), QStringLiteral("Дешифровать"));
        QCOMPARE(window->MousePointer(), forms::PointerDefault);
        QVERIFY(!window->running());

        window.click(0);
        QCOMPARE(window->Text1->Text(), source);
        QCOMPARE(window->Text1->hasFocus(), true);
        QCOMPARE(window->currentPane(), 1);
    }

    void encryptingKeepsTheTargetsTag() {
        OpenMainWindow window;
        window->Text2->setTag(QStringLiteral("/tmp/earlier.txt"));
        window->Text1->setText(QStringLiteral("abc"));
        window.click(0);
        QCOMPARE(window->Text2->Tag(), QStringLiteral("/tmp/earlier.txt"));
    }

    void anEmptySourceOnlyTakesTheFocus() {
        OpenMainWindow window;
        window->Text2->setText(QStringLiteral("kept"));
        window->Text2->setTag(QStringLiteral("/tmp/kept.txt"));
        window.click(0);
        QCOMPARE(window->Text2->Text(), QStringLiteral("kept"));
        QCOMPARE(window->Text2->Tag(), QStringLiteral("/tmp/kept.txt"));
        QVERIFY(window->Text1->hasFocus());
    }

    void anEmptyKeyLeavesTheTargetEmpty() {
        OpenMainWindow window;
        key_dialog::CurrentKey.clear();
        window->Text1->setText(QStringLiteral("abc"));
        window->Text2->setText(QStringLiteral("old"));
        window.click(0);
        QCOMPARE(window->Text2->Text(), QString());
        QVERIFY(!window->running());
    }

    void interruptionsDuringARun_data() {
        QTest::addColumn<int>("interruption");
        QTest::addColumn<bool>("windowStaysLoaded");
        QTest::newRow("stop button") << 8 << true;
        QTest::newRow("exit button") << 1 << true;
        QTest::newRow("Esc") << -1 << true;
        QTest::newRow("a second encryption into the same pane") << 0 << true;
    }

    // Every one of them leaves the run's target pane empty and current.
    void interruptionsDuringARun() {
        QFETCH(int, interruption);
        QFETCH(bool, windowStaysLoaded);
        OpenMainWindow window;
        window->Text1->setText(QString(500, u'x'));
        bool runningWhenInterrupted = false;
        QTimer::singleShot(0, &*window, [&] {
            runningWhenInterrupted = window->running();
            if (interruption < 0)
                QTest::keyClick(&*window, Qt::Key_Escape);
            else
                window.click(interruption);
        });
        window.click(0);
        QVERIFY(runningWhenInterrupted);
        QCOMPARE(window->Text2->Text(), QString());
        QVERIFY(!window->running());
        QCOMPARE(window->MousePointer(), forms::PointerDefault);
        QVERIFY(window->Text2->hasFocus());
        QCOMPARE(window->Command1[0]->toolTip(), QStringLiteral("Дешифровать"));
        QCOMPARE(window->IsLoaded(), windowStaysLoaded);
        QCOMPARE(window.programEnds(), 0);
    }

    void clearingDuringARunKeepsTheRunsResult() {
        OpenMainWindow window;
        const QString source(300, u'q');
        window->Text1->setText(source);
        QTimer::singleShot(0, &*window, [&] { window.click(2); });
        window.click(0);
        QCOMPARE(window->Text1->Text(), QString());
        QCOMPARE(window->Text2->Text(), encryptedWithCurrentKey(source));
    }

    void escEndsTheProgramWhenIdle() {
        OpenMainWindow window;
        QTest::keyClick(window->Text1, Qt::Key_Escape);
        QVERIFY(!window->IsLoaded());
        QCOMPARE(window.programEnds(), 1);
    }

    void clearAllEmptiesBothPanesAndTags() {
        OpenMainWindow window;
        window.clickInto(window->Text2);
        for (forms::TextPane* pane : {window->Text1, window->Text2}) {
            pane->setText(QStringLiteral("text"));
            pane->setTag(QStringLiteral("/tmp/file.txt"));
        }
        window.click(2);
        for (forms::TextPane* pane : {window->Text1, window->Text2}) {
            QCOMPARE(pane->Text(), QString());
            QCOMPARE(pane->Tag(), QString());
        }
        QVERIFY(window->Text2->hasFocus());
    }

    void clearCurrentEmptiesOnlyTheCurrentPane() {
        OpenMainWindow window;
        for (forms::TextPane* pane : {window->Text1, window->Text2}) {
            pane->setText(QStringLiteral("text"));
            pane->setTag(QStringLiteral("/tmp/file.txt"));
        }
        window.clickInto(window->Text2);
        window.click(5);
        QCOMPARE(window->Text2->Text(), QString());
        QCOMPARE(window->Text2->Tag(), QString());
        QCOMPARE(window->Text1->Text(), QStringLiteral("text"));
        QCOMPARE(window->Text1->Tag(), QStringLiteral("/tmp/file.txt"));
        QVERIFY(window->Text2->hasFocus());
    }

    void commandsGiveTheFocusBackToTheCurrentPane_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("stop") << 8;
        QTest::newRow("clear all") << 2;
        QTest::newRow("clear current") << 5;
    }

    void commandsGiveTheFocusBackToTheCurrentPane() {
        QFETCH(int, index);
        OpenMainWindow window;
        window.clickInto(window->Text2);
        window.click(index);
        QVERIFY(window->Text2->hasFocus());
        QCOMPARE(window->currentPane(), 2);
    }

    void charactersMissingFromTheCodePageAreAskedAbout_data() {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("Нет") << false;
        QTest::newRow("Да") << true;
    }

    void charactersMissingFromTheCodePageAreAskedAbout() {
        QFETCH(bool, goOn);
        OpenMainWindow window;
        window->Text1->setText(QStringLiteral("café ü \U0001F600"));
        window->Text2->setText(QStringLiteral("before"));
        forms::MessageBoxes::answerNextQuestion(goOn);
        window.click(0);
        const QStringList asked = forms::MessageBoxes::shownTexts();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(QStringLiteral(": 3 ")), qPrintable(asked[0]));
        QVERIFY(asked[0].contains(QStringLiteral("«é»")));
        if (goOn) {
            QCOMPARE(window->Text2->Text(), encryptedWithCurrentKey(window->Text1->Text()));
        } else {
            QCOMPARE(window->Text2->Text(), QStringLiteral("before"));
            QVERIFY(window->Text1->hasFocus());
        }
    }

    void textsTheCodePageCoversRunWithoutAQuestion() {
        OpenMainWindow window;
        window->Text1->setText(QStringLiteral("Съешь же ещё этих мягких булок €"));
        window.click(0);
        QVERIFY(forms::MessageBoxes::shownTexts().isEmpty());
        QVERIFY(!window->Text2->Text().isEmpty());
    }
};

TAINOSLOV_TEST_MAIN(WorkspaceCommandsTest)
#include "test_workspace_commands.moc"
