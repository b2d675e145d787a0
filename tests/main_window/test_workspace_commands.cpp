// The toolbar commands and the panes' focus, driven through real clicks and keys.
#include "cipher/apply_cipher.h"
#include "forms/message_boxes.h"
#include "key_dialog/current_key.h"
#include "main_window_fixture.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QTimer>
#include <optional>

using main_window::Command;
using main_window::decryptTip;
using main_window::encryptTip;
using test_support::OpenMainWindow;

namespace {

// Works out the expected result by calling ApplyCipher directly, without the window. It reads the
// global CurrentKey at the time of the call, so the key must still be the one the clicked command
// used.
QString encryptedWithCurrentKey(const QString& text) {
    bool running = true;
    cipher::CipherHooks quiet;
    // An empty function here means that no events are handled during this call, so nothing can
    // interrupt it or change the window.
    quiet.processEvents = [] {};
    return cipher::ApplyCipher(text, key_dialog::CurrentKey, running, quiet);
}

} // namespace

// Each test opens its own window, acts on it through clicks, keys or direct calls, and reads back
// panes, tags, focus and tool tips. Text1 is the source for encrypting and Text2 for decrypting;
// the pane that has the focus sets the direction. The key is global and outlives a window.
class WorkspaceCommandsTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    // Qt Test calls this before each test function and again for each data row. Setting the key
    // anew matters because anEmptyKeyLeavesTheTargetEmpty clears the global one.
    void init() {
        key_dialog::CurrentKey = key_dialog::DefaultKey();
        hooks_.emplace();
    }
    // Runs after the test function has returned, so the window, a local there, is destroyed while
    // the hooks still exist.
    void cleanup() { hooks_.reset(); }

    // A command that ends while the user works in another program leaves that
    // program in front.
    void aCommandLeavesAnotherProgramActive_data() {
        QTest::addColumn<int>("command");
        using main_window::Command;
        QTest::newRow("stop") << int(Command::stop);
        QTest::newRow("clear all") << int(Command::clearAll);
        QTest::newRow("clear current") << int(Command::clearCurrent);
        QTest::newRow("encrypt") << int(Command::encryptOrDecrypt);
    }

    // Calls the click handler directly, so that no mouse click in the window plays a part in which
    // window is active at the end.
    void aCommandLeavesAnotherProgramActive() {
        QFETCH(int, command);
        OpenMainWindow w;
        // Gives the encrypt row something to work on; with an empty source the command would only
        // move the focus.
        w->Text1->setText(QStringLiteral("text"));
        QWidget otherProgram;
        otherProgram.show();
        otherProgram.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otherProgram));
        w->Command1_Click(std::int16_t(command));
        // Activation reaches a window through events, so a wrong request for it needs this time to
        // take effect before the checks.
        QTest::qWait(50);
        QVERIFY(otherProgram.isActiveWindow());
        QVERIFY(!w->isActiveWindow());
    }

    void startsEncryptingFromTheSourcePane() {
        OpenMainWindow window;
        QVERIFY(window.isActive());
        QCOMPARE(window->commandButton(Command::encryptOrDecrypt)->toolTip(),
                 encryptTip.toString());
        QCOMPARE(window->currentPane(), 1);
    }

    // A click into Text2 turns the button to decrypting and a click into Text1 turns it back; the
    // tool tip and currentPane() must change together.
    void focusTurnsTheDirection() {
        OpenMainWindow window;
        window.clickInto(window->Text2);
        QCOMPARE(window->commandButton(Command::encryptOrDecrypt)->toolTip(),
                 decryptTip.toString());
        QCOMPARE(window->currentPane(), 2);
        window.clickInto(window->Text1);
        QCOMPARE(window->commandButton(Command::encryptOrDecrypt)->toolTip(),
                 encryptTip.toString());
        QCOMPARE(window->currentPane(), 1);
    }

    void encryptThenDecryptRestoresTheText() {
        OpenMainWindow window;
        window.clickInto(window->Text1);
        test_support::typeText(window->Text1, QStringLiteral("Тайна, 42!"));
        QTest::keyClick(window->Text1, Qt::Key_Return);
        test_support::typeText(window->Text1, QStringLiteral("вторая строка"));
        const QString source = window->Text1->text();
        // The Return key must enter CR LF, not a lone LF, because this text is compared exactly
        // after the round trip.
        QCOMPARE(source, QStringLiteral("Тайна, 42!\r\nвторая строка"));

        window.click(Command::encryptOrDecrypt);
        QCOMPARE(window->Text2->text(), encryptedWithCurrentKey(source));
        // Without this check a cipher that changed nothing would pass the whole round trip.
        QVERIFY(window->Text2->text() != source);
        // The run moves the focus to its target, which turns the direction. That is why a second
        // click on the same button decrypts.
        QCOMPARE(window->Text2->hasFocus(), true);
        QCOMPARE(window->commandButton(Command::encryptOrDecrypt)->toolTip(),
                 decryptTip.toString());
        QCOMPARE(window->mousePointer(), forms::pointerDefault);
        QVERIFY(!window->running());

        window.click(Command::encryptOrDecrypt);
        QCOMPARE(window->Text1->text(), source);
        QCOMPARE(window->Text1->hasFocus(), true);
        QCOMPARE(window->currentPane(), 1);
    }

    // A run replaces the target's text only; the tag set before it stays.
    void encryptingKeepsTheTargetsTag() {
        OpenMainWindow window;
        window->Text2->setTag(QStringLiteral("/tmp/earlier.txt"));
        window->Text1->setText(QStringLiteral("abc"));
        window.click(Command::encryptOrDecrypt);
        QCOMPARE(window->Text2->Tag(), QStringLiteral("/tmp/earlier.txt"));
    }

    // With nothing to encrypt, the target keeps both text and tag. An empty key differs: there the
    // target's old text is lost.
    void anEmptySourceOnlyTakesTheFocus() {
        OpenMainWindow window;
        window->Text2->setText(QStringLiteral("kept"));
        window->Text2->setTag(QStringLiteral("/tmp/kept.txt"));
        window.click(Command::encryptOrDecrypt);
        QCOMPARE(window->Text2->text(), QStringLiteral("kept"));
        QCOMPARE(window->Text2->Tag(), QStringLiteral("/tmp/kept.txt"));
        QVERIFY(window->Text1->hasFocus());
    }

    void anEmptyKeyLeavesTheTargetEmpty() {
        OpenMainWindow window;
        // Cleared after the window is open and before the click, so the run itself meets the empty
        // key. The result is an empty text in place of "old", and the run still ends properly.
        key_dialog::CurrentKey.clear();
        window->Text1->setText(QStringLiteral("abc"));
        window->Text2->setText(QStringLiteral("old"));
        window.click(Command::encryptOrDecrypt);
        QCOMPARE(window->Text2->text(), QString());
        QVERIFY(!window->running());
    }

    void interruptionsDuringARun_data() { test_support::addRunInterruptions(); }
    void interruptionsDuringARun() {
        QFETCH(std::optional<Command>, button);
        OpenMainWindow window;
        window->Text1->setText(QString(500, u'x'));
        test_support::checkInterruptedEncryption(window, button);
        // Interrupting a run must not end the program, whereas Esc in an idle window does, as
        // escEndsTheProgramWhenIdle checks.
        QCOMPARE(hooks_->programEnds(), 0);
    }

    void clearingDuringARunKeepsTheRunsResult() {
        OpenMainWindow window;
        const QString source(300, u'q');
        window->Text1->setText(source);
        // The timer fires as soon as events are handled, which happens inside the click below
        // while the run is under way. The nested click then empties both panes in the middle of
        // it.
        QTimer::singleShot(0, &*window, [&] { window.click(Command::clearAll); });
        window.click(Command::encryptOrDecrypt);
        QCOMPARE(window->Text1->text(), QString());
        // The run goes on with the text it took at its start and writes the full result for all
        // 300 characters, though Text1 is empty by now.
        QCOMPARE(window->Text2->text(), encryptedWithCurrentKey(source));
    }

    void escEndsTheProgramWhenIdle() {
        OpenMainWindow window;
        QTest::keyClick(window->Text1, Qt::Key_Escape);
        QVERIFY(!window->isLoaded());
        QCOMPARE(hooks_->programEnds(), 1);
    }

    void clearAllEmptiesBothPanesAndTags() {
        OpenMainWindow window;
        // Makes Text2 the current pane, so the last check can tell "back to the current pane" from
        // "always to Text1".
        window.clickInto(window->Text2);
        for (pane::TextPane* pane : {window->Text1, window->Text2}) {
            pane->setText(QStringLiteral("text"));
            pane->setTag(QStringLiteral("/tmp/file.txt"));
        }
        window.click(Command::clearAll);
        for (pane::TextPane* pane : {window->Text1, window->Text2}) {
            QCOMPARE(pane->text(), QString());
            QCOMPARE(pane->Tag(), QString());
        }
        QVERIFY(window->Text2->hasFocus());
    }

    void clearCurrentEmptiesOnlyTheCurrentPane() {
        OpenMainWindow window;
        for (pane::TextPane* pane : {window->Text1, window->Text2}) {
            pane->setText(QStringLiteral("text"));
            pane->setTag(QStringLiteral("/tmp/file.txt"));
        }
        window.clickInto(window->Text2);
        window.click(Command::clearCurrent);
        QCOMPARE(window->Text2->text(), QString());
        QCOMPARE(window->Text2->Tag(), QString());
        QCOMPARE(window->Text1->text(), QStringLiteral("text"));
        QCOMPARE(window->Text1->Tag(), QStringLiteral("/tmp/file.txt"));
        QVERIFY(window->Text2->hasFocus());
    }

    // Encrypting is not among the rows, since a run that finishes moves the focus to its target
    // pane.
    void commandsGiveTheFocusBackToTheCurrentPane_data() {
        QTest::addColumn<Command>("command");
        QTest::newRow("stop") << Command::stop;
        QTest::newRow("clear all") << Command::clearAll;
        QTest::newRow("clear current") << Command::clearCurrent;
    }

    void commandsGiveTheFocusBackToTheCurrentPane() {
        QFETCH(Command, command);
        OpenMainWindow window;
        window.clickInto(window->Text2);
        window.click(command);
        QVERIFY(window->Text2->hasFocus());
        QCOMPARE(window->currentPane(), 2);
    }

    // One question, naming every kind of loss the run would bring.
    void charactersTheCipherLosesAreAskedAbout_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QStringList>("unnamed");
        QTest::addColumn<bool>("goOn");
        const QString missing = QStringLiteral("café ü \U0001F600");
        // The length is given because the text holds zeros; without it fromUtf16 would stop at the
        // first one and yield just "a".
        const QString zeros = QString::fromUtf16(u"a\0b\0\0c", 6);
        // The count goes by UTF-16 units: é and ü are one each and the emoji is a surrogate pair,
        // so 1 + 1 + 2 = 4.
        const QStringList codePage = {QStringLiteral("кодовой странице windows-1251"),
                                      QStringLiteral("«é»"), QStringLiteral("«?»: 4;")};
        const QStringList codeZero = {QStringLiteral("с кодом 0: 3."),
                                      QStringLiteral("при дешифровании они не восстановятся")};
        // Takes just the first phrase of the other kind as the one that must be absent; the rows
        // for both kinds leave that list empty.
        QTest::newRow("code page, Нет") << missing << codePage << codeZero.mid(0, 1) << false;
        QTest::newRow("code page, Да") << missing << codePage << codeZero.mid(0, 1) << true;
        QTest::newRow("code 0, Нет") << zeros << codeZero << codePage.mid(0, 1) << false;
        QTest::newRow("code 0, Да") << zeros << codeZero << codePage.mid(0, 1) << true;
        QTest::newRow("both, Нет")
            << missing + zeros << codePage + codeZero << QStringList() << false;
        QTest::newRow("both, Да") << missing + zeros << codePage + codeZero << QStringList()
                                  << true;
    }

    void charactersTheCipherLosesAreAskedAbout() {
        QFETCH(QString, text);
        QFETCH(QStringList, named);
        QFETCH(QStringList, unnamed);
        QFETCH(bool, goOn);
        OpenMainWindow window;
        window->Text1->setText(text);
        window->Text2->setText(QStringLiteral("before"));
        // The answer has to be queued before the click, because the question comes up while the
        // click is being handled.
        forms::MessageBoxes::queueAnswerForTests(goOn);
        window.click(Command::encryptOrDecrypt);
        const QStringList asked = forms::MessageBoxes::recordedForTests();
        // One question even when both kinds of loss occur in the text.
        QCOMPARE(asked.size(), 1);
        for (const QString& part : named)
            QVERIFY2(asked[0].contains(part), qPrintable(asked[0]));
        for (const QString& part : unnamed)
            QVERIFY2(!asked[0].contains(part), qPrintable(asked[0]));
        QVERIFY(asked[0].endsWith(QStringLiteral("Продолжить?")));
        if (goOn) {
            // After a yes the run goes ahead with the losses, giving the same result as a direct
            // call on the unchanged text.
            QCOMPARE(window->Text2->text(), encryptedWithCurrentKey(text));
        } else {
            // After a no nothing has happened: target, source and focus are as they were.
            QCOMPARE(window->Text2->text(), QStringLiteral("before"));
            QCOMPARE(window->Text1->text(), text);
            QVERIFY(window->Text1->hasFocus());
        }
    }

    void textsTheCodePageCoversRunWithoutAQuestion() {
        OpenMainWindow window;
        // Letters such as ё and the euro sign are outside ASCII but belong to windows-1251, so
        // they must not count as lost.
        window->Text1->setText(QStringLiteral("Съешь же ещё этих мягких булок €"));
        window.click(Command::encryptOrDecrypt);
        QVERIFY(forms::MessageBoxes::recordedForTests().isEmpty());
        QVERIFY(!window->Text2->text().isEmpty());
    }
};

TAINOSLOV_TEST_MAIN(WorkspaceCommandsTest)
#include "test_workspace_commands.moc"
