// The toolbar's commands from the keyboard, pressed where a user types: in a pane.
#include "about_box/form7.h"
#include "cipher/apply_cipher.h"
#include "forms/file_dialogs.h"
#include "forms/message_boxes.h"
#include "key_dialog/current_key.h"
#include "main_window_fixture.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QMetaEnum>
#include <QTimer>
#include <optional>

using main_window::Command;
using test_support::OpenMainWindow;

namespace {

// The tests open the main window, send a toolbar command's keys to whichever widget has the focus,
// and compare pane texts, focus and running state afterwards. Expected cipher texts come straight
// from cipher::ApplyCipher with a processEvents hook that does nothing, so they are worked out
// without the window. A command that starts a run or shows a modal window holds up the key press
// until it is over. Tests that act in the middle therefore queue a zero timer first and press the
// starting key second. CurrentKey is global, and init sets it back before each test.
QString encryptedWithCurrentKey(const QString& text) {
    bool running = true;
    cipher::CipherHooks quiet;
    quiet.processEvents = [] {};
    return cipher::ApplyCipher(text, key_dialog::CurrentKey, running, quiet);
}

// Reads the shortcut from the toolbar's own table, so a key changed there is pressed here without
// an edit.
QKeySequence keysOf(Command command) {
    return QKeySequence(QString::fromLatin1(main_window::toolbarButton(command).keys));
}

// Presses the command's keys in the widget that has the focus, as a user does.
void press(const QKeySequence& keys) {
    QWidget* target = QApplication::focusWidget();
    // A failed QVERIFY returns from this helper alone; the calling test goes on to its own checks.
    QVERIFY(target);
    // One chord is sent. A shortcut made of two, such as Ctrl+K followed by Ctrl+C, would not be
    // completed by this click.
    const QKeyCombination combination = keys[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
}

void pressCommand(Command command) {
    press(keysOf(command));
}

// The commands whose keys are the desktop's own for the same thing.
bool isTheCommandsOwnStandardKey(Command command, QKeySequence::StandardKey standard) {
    // Each exemption ties one command to one standard key. Save on the platform's Open key would
    // still fail.
    return (command == Command::open && standard == QKeySequence::Open) ||
           (command == Command::save && standard == QKeySequence::Save) ||
           (command == Command::exit && standard == QKeySequence::Quit) ||
           (command == Command::about && standard == QKeySequence::HelpContents);
}

} // namespace

class ShortcutsTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void init() {
        // The key outlives a test, and encryptedWithCurrentKey reads it too, so both sides of a
        // comparison start from the same one.
        key_dialog::CurrentKey = key_dialog::DefaultKey();
        hooks_.emplace();
    }
    void cleanup() { hooks_.reset(); }

    // Editing keys of a pane (delete to the end of the line, select all, …) must
    // keep working, so no command takes one of the platform's standard keys.
    void everyCommandHasItsOwnKeyAndNoneIsAStandardOne() {
        QList<QKeySequence> taken;
        for (const main_window::ToolbarButton& button : main_window::toolbar) {
            const QKeySequence keys(QString::fromLatin1(button.keys));
            QVERIFY2(!keys.isEmpty(), button.keys);
            // The list holds the keys of the earlier buttons, so a duplicate is reported at the
            // second button that uses it.
            QVERIFY2(!taken.contains(keys), button.keys);
            taken << keys;
            const QMetaEnum standards = QMetaEnum::fromType<QKeySequence::StandardKey>();
            for (int i = 0; i < standards.keyCount(); ++i) {
                // The index counts enumerators, so the enum's value has to be looked up from it.
                const auto standard = QKeySequence::StandardKey(standards.value(i));
                // The exemption skips one standard key, not the button: the open command's keys
                // are still compared with all the others.
                if (isTheCommandsOwnStandardKey(button.command, standard))
                    continue;
                // One standard key can have several bindings, and they depend on the platform, so
                // the same table may pass on one desktop and fail on another.
                QVERIFY2(!QKeySequence::keyBindings(standard).contains(keys),
                         qPrintable(QStringLiteral("%1 is also %2")
                                        .arg(QString::fromLatin1(button.keys),
                                             QString::fromLatin1(standards.key(i)))));
            }
        }
        // Ties the number of table entries walked above to the constant, in case one is changed
        // without the other.
        QCOMPARE(taken.size(), main_window::buttonCount);
    }

    void eachButtonTellsItsKeysAndKeepsItsToolTip() {
        OpenMainWindow w;
        for (const main_window::ToolbarButton& design : main_window::toolbar) {
            forms::PictureButton* button = w->commandButton(design.command);
            // The keys go into the accessible description, so the tool tip and the accessible name
            // must stay exactly the designed text.
            QCOMPARE(button->toolTip(), design.toolTip.toString());
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            QVERIFY(face);
            QCOMPARE(face->text(QAccessible::Name), design.toolTip.toString());
            // NativeText spells the keys the platform's way, so the expected text is built by the
            // same call instead of being written out.
            QCOMPARE(face->text(QAccessible::Description),
                     QStringLiteral("Клавиши: ") +
                         keysOf(design.command).toString(QKeySequence::NativeText));
        }
    }

    void theCipherKeyFollowsTheDirectionAndTypesNothing() {
        OpenMainWindow w;
        w.clickInto(w->Text1);
        test_support::typeText(w->Text1, QStringLiteral("Тайна"));
        pressCommand(Command::encryptOrDecrypt);
        // A character typed by the shortcut itself would show up here as a changed source text.
        QCOMPARE(w->Text1->text(), QStringLiteral("Тайна"));
        QCOMPARE(w->Text2->text(), encryptedWithCurrentKey(QStringLiteral("Тайна")));
        QVERIFY(w->Text2->hasFocus());
        // press looks up the focus anew, so this time the same keys land in Text2 and the command
        // runs the other way, back into Text1.
        pressCommand(Command::encryptOrDecrypt);
        QCOMPARE(w->Text1->text(), QStringLiteral("Тайна"));
        QVERIFY(w->Text1->hasFocus());
    }

    void clearKeys_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("currentPane");
        QTest::addColumn<QString>("left1");
        QTest::addColumn<QString>("left2");
        // The last two columns are what each pane holds afterwards, starting from "one" and "two":
        // clearing pane 1 leaves "" and "two".
        QTest::newRow("clear current, source pane") << Command::clearCurrent << 1 << ""
                                                    << "two";
        QTest::newRow("clear current, encrypted pane") << Command::clearCurrent << 2 << "one"
                                                       << "";
        QTest::newRow("clear all") << Command::clearAll << 2 << ""
                                   << "";
    }

    void clearKeys() {
        QFETCH(Command, command);
        QFETCH(int, currentPane);
        QFETCH(QString, left1);
        QFETCH(QString, left2);
        OpenMainWindow w;
        w->Text1->setText(QStringLiteral("one"));
        w->Text2->setText(QStringLiteral("two"));
        pane::TextPane* current = currentPane == 1 ? w->Text1 : w->Text2;
        w.clickInto(current);
        pressCommand(command);
        QCOMPARE(w->Text1->text(), left1);
        QCOMPARE(w->Text2->text(), left2);
        // Clearing must leave the user in the pane where the keys were pressed.
        QVERIFY(current->hasFocus());
    }

    void fileKeysAskForTheirFile_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("kind");
        QTest::newRow("open") << Command::open << int(forms::FileDialogs::Request::Kind::open);
        QTest::newRow("save") << Command::save << int(forms::FileDialogs::Request::Kind::save);
    }

    void fileKeysAskForTheirFile() {
        QFETCH(Command, command);
        QFETCH(int, kind);
        OpenMainWindow w;
        w.clickInto(w->Text2);
        // The request is made while the key is being handled, so its answer has to be queued
        // before the press.
        forms::FileDialogs::queueAnswerForTests(std::nullopt);
        pressCommand(command);
        const auto requests = forms::FileDialogs::recordedForTests();
        // A mismatch returns here, so requests[0] is read when there is exactly one entry.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(int(requests[0].kind), kind);
        QVERIFY(w->Text2->hasFocus());
    }

    void windowKeysShowTheirWindowModally_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("key") << Command::key << QStringLiteral("Ключ");
        QTest::newRow("About") << Command::about << QStringLiteral("О Программе \"Тайнослов\"");
    }

    void windowKeysShowTheirWindowModally() {
        QFETCH(Command, command);
        QFETCH(QString, caption);
        OpenMainWindow w;
        QString shownCaption;
        // The timer is queued before the press and fires inside the modal window's event loop.
        // Hiding that window lets pressCommand return. If no modal window is up, the caption stays
        // empty and the comparison fails.
        QTimer::singleShot(0, &*w, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shownCaption = modal->windowTitle();
                modal->hide();
            }
        });
        pressCommand(command);
        QCOMPARE(shownCaption, caption);
        // The focus comes back through window events, which may need a few turns of the event loop
        // after the modal window has gone.
        QTRY_VERIFY(w->Text1->hasFocus());
    }

    // With no run going on, exit unloads the window at once. In keysDuringARun the same key merely
    // stops the run.
    void theExitKeyEndsTheProgram() {
        OpenMainWindow w;
        pressCommand(Command::exit);
        QVERIFY(!w->isLoaded());
        QCOMPARE(hooks_->programEnds(), 1);
    }

    void keysDuringARun_data() {
        QTest::addColumn<Command>("command");
        QTest::newRow("stop") << Command::stop;
        QTest::newRow("exit") << Command::exit;
        QTest::newRow("a second encryption into the same pane") << Command::encryptOrDecrypt;
    }

    // As with the buttons: each ends the run with an empty target, the window stays.
    void keysDuringARun() {
        QFETCH(Command, command);
        OpenMainWindow w;
        w->Text1->setText(QString(500, u'x'));
        // Starts false, so a timer that fires too late, or not at all, fails the test instead of
        // passing unnoticed.
        bool runningWhenPressed = false;
        QTimer::singleShot(0, &*w, [&] {
            runningWhenPressed = w->running();
            pressCommand(command);
        });
        pressCommand(Command::encryptOrDecrypt);
        QVERIFY(runningWhenPressed);
        QCOMPARE(w->Text2->text(), QString());
        QVERIFY(!w->running());
        QVERIFY(w->isLoaded());
        QVERIFY(w->Text2->hasFocus());
        // Matters most for the exit row: its key must be used up by stopping the run.
        QCOMPARE(hooks_->programEnds(), 0);
    }

    // During a run this key leaves the target pane empty; with nothing running it must not touch
    // the text.
    void theStopKeyWhenIdleOnlyGivesTheFocusBack() {
        OpenMainWindow w;
        w->Text2->setText(QStringLiteral("kept"));
        w.clickInto(w->Text2);
        pressCommand(Command::stop);
        QCOMPARE(w->Text2->text(), QStringLiteral("kept"));
        QVERIFY(w->Text2->hasFocus());
        QVERIFY(!w->running());
    }

    void clearingByKeyDuringARunKeepsTheRunsResult() {
        OpenMainWindow w;
        const QString source(300, u'q');
        w->Text1->setText(source);
        // The clear empties Text1 in mid-run, yet the result must be the cipher of all 300
        // characters. The run therefore may not depend on what the pane holds after the start.
        QTimer::singleShot(0, &*w, [&] { pressCommand(Command::clearAll); });
        pressCommand(Command::encryptOrDecrypt);
        QCOMPARE(w->Text1->text(), QString());
        QCOMPARE(w->Text2->text(), encryptedWithCurrentKey(source));
    }

    // The main window's keys belong to it alone: in the key dialog they type
    // nothing into the main window's panes and run no command.
    void aModalWindowTakesTheKeys() {
        OpenMainWindow w;
        w->Text1->setText(QStringLiteral("one"));
        // Starts true, so the final check also fails when the timer did not get its turn.
        bool clearedMeanwhile = true;
        QTimer::singleShot(0, &*w, [&] {
            pressCommand(Command::clearAll);
            clearedMeanwhile = w->Text1->text().isEmpty();
            // The key press below waits for the dialog to go, so the timer has to hide it.
            w->form2.hide();
        });
        pressCommand(Command::key);
        QVERIFY(!clearedMeanwhile);
    }
};

TAINOSLOV_TEST_MAIN(ShortcutsTest)
#include "test_shortcuts.moc"
