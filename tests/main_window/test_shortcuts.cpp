// The toolbar's commands from the keyboard, pressed where a user types: in a pane.
#include "about_box/form7.h"
#include "cipher/apply_cipher.h"
#include "forms/file_dialogs.h"
#include "forms/message_boxes.h"
#include "key_dialog/current_key.h"
#include "main_window_fixture.h"
#include "test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QMetaEnum>
#include <QTimer>

using test_support::OpenMainWindow;

namespace {

QString encryptedWithCurrentKey(const QString& text) {
    bool running = true;
    cipher::CipherHooks quiet;
    quiet.processEvents = [] {};
    return cipher::ApplyCipher(text, key_dialog::CurrentKey, running, quiet);
}

QKeySequence keysOf(int index) {
    for (const main_window::CommandShortcut& command : main_window::commandShortcuts)
        if (command.index == index)
            return QKeySequence(QString::fromLatin1(command.keys));
    return {};
}

// Presses the command's keys in the widget that has the focus, as a user does.
void press(const QKeySequence& keys) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    const QKeyCombination combination = keys[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
}

void pressCommand(int index) {
    press(keysOf(index));
}

// The commands whose keys are the desktop's own for the same thing.
bool isTheCommandsOwnStandardKey(int index, QKeySequence::StandardKey standard) {
    return (index == 7 && standard == QKeySequence::Open) ||
           (index == 6 && standard == QKeySequence::Save) ||
           (index == 1 && standard == QKeySequence::Quit) ||
           (index == 4 && standard == QKeySequence::HelpContents);
}

} // namespace

class ShortcutsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        key_dialog::CurrentKey = key_dialog::DefaultKey();
        forms::MessageBoxes::interceptForTests();
        forms::MessageBoxes::clearShownTexts();
        forms::FileDialogs::clearForTests();
    }

    // Editing keys of a pane (delete to the end of the line, select all, …) must
    // keep working, so no command takes one of the platform's standard keys.
    void everyCommandHasItsOwnKeyAndNoneIsAStandardOne() {
        QList<QKeySequence> taken;
        for (const main_window::CommandShortcut& command : main_window::commandShortcuts) {
            const QKeySequence keys(QString::fromLatin1(command.keys));
            QVERIFY2(!keys.isEmpty(), command.keys);
            QVERIFY2(!taken.contains(keys), command.keys);
            taken << keys;
            const QMetaEnum standards = QMetaEnum::fromType<QKeySequence::StandardKey>();
            for (int i = 0; i < standards.keyCount(); ++i) {
                const auto standard = QKeySequence::StandardKey(standards.value(i));
                if (isTheCommandsOwnStandardKey(command.index, standard))
                    continue;
                QVERIFY2(!QKeySequence::keyBindings(standard).contains(keys),
                         qPrintable(QStringLiteral("%1 is also %2")
                                        .arg(QString::fromLatin1(command.keys),
                                             QString::fromLatin1(standards.key(i)))));
            }
        }
        QCOMPARE(taken.size(), main_window::ButtonCount);
    }

    void eachButtonTellsItsKeysAndKeepsItsToolTip() {
        OpenMainWindow w;
        const QStringList toolTips = {"Шифровать", "Выход",       "Очистить все",
                                      "Ключ",      "О программе", "Очистить текущее",
                                      "Сохранить", "Открыть",     "Стоп"};
        for (int index = 0; index < main_window::ButtonCount; ++index) {
            forms::PictureButton* button = w->Command1[std::size_t(index)];
            QCOMPARE(button->toolTip(), toolTips[index]);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            QVERIFY(face);
            QCOMPARE(face->text(QAccessible::Name), toolTips[index]);
            QCOMPARE(face->text(QAccessible::Description),
                     QStringLiteral("Клавиши: ") +
                         keysOf(index).toString(QKeySequence::NativeText));
        }
    }

    void theCipherKeyFollowsTheDirectionAndTypesNothing() {
        OpenMainWindow w;
        w.clickInto(w->Text1);
        test_support::typeText(w->Text1, QStringLiteral("Тайна"));
        pressCommand(0);
        QCOMPARE(w->Text1->Text(), QStringLiteral("Тайна"));
        QCOMPARE(w->Text2->Text(), encryptedWithCurrentKey(QStringLiteral("Тайна")));
        QVERIFY(w->Text2->hasFocus());
        pressCommand(0);
        QCOMPARE(w->Text1->Text(), QStringLiteral("Тайна"));
        QVERIFY(w->Text1->hasFocus());
    }

    void clearKeys_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("currentPane");
        QTest::addColumn<QString>("left1");
        QTest::addColumn<QString>("left2");
        QTest::newRow("clear current, source pane") << 5 << 1 << ""
                                                    << "two";
        QTest::newRow("clear current, encrypted pane") << 5 << 2 << "one"
                                                       << "";
        QTest::newRow("clear all") << 2 << 2 << ""
                                   << "";
    }

    void clearKeys() {
        QFETCH(int, command);
        QFETCH(int, currentPane);
        QFETCH(QString, left1);
        QFETCH(QString, left2);
        OpenMainWindow w;
        w->Text1->setText(QStringLiteral("one"));
        w->Text2->setText(QStringLiteral("two"));
        forms::TextPane* current = currentPane == 1 ? w->Text1 : w->Text2;
        w.clickInto(current);
        pressCommand(command);
        QCOMPARE(w->Text1->Text(), left1);
        QCOMPARE(w->Text2->Text(), left2);
        QVERIFY(current->hasFocus());
    }

    void fileKeysAskForTheirFile_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("kind");
        QTest::newRow("open") << 7 << int(forms::FileDialogs::Request::Kind::Open);
        QTest::newRow("save") << 6 << int(forms::FileDialogs::Request::Kind::Save);
    }

    void fileKeysAskForTheirFile() {
        QFETCH(int, command);
        QFETCH(int, kind);
        OpenMainWindow w;
        w.clickInto(w->Text2);
        forms::FileDialogs::answerNext(std::nullopt);
        pressCommand(command);
        const auto requests = forms::FileDialogs::requestsForTests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(int(requests[0].kind), kind);
        QVERIFY(w->Text2->hasFocus());
    }

    void windowKeysShowTheirWindowModally_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("key") << 3 << QStringLiteral("Ключ");
        QTest::newRow("About") << 4 << QStringLiteral("О Программе \"Тайнослов\"");
    }

    void windowKeysShowTheirWindowModally() {
        QFETCH(int, command);
        QFETCH(QString, caption);
        OpenMainWindow w;
        QString shownCaption;
        QTimer::singleShot(0, &*w, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shownCaption = modal->windowTitle();
                modal->hide();
            }
        });
        pressCommand(command);
        QCOMPARE(shownCaption, caption);
        QTRY_VERIFY(w->Text1->hasFocus());
    }

    void theExitKeyEndsTheProgram() {
        OpenMainWindow w;
        pressCommand(1);
        QVERIFY(!w->IsLoaded());
        QCOMPARE(w.programEnds(), 1);
    }

    void keysDuringARun_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("stop") << 8;
        QTest::newRow("exit") << 1;
        QTest::newRow("a second encryption into the same pane") << 0;
    }

    // As with the buttons: each ends the run with an empty target, the window stays.
    void keysDuringARun() {
        QFETCH(int, command);
        OpenMainWindow w;
        w->Text1->setText(QString(500, u'x'));
        bool runningWhenPressed = false;
        QTimer::singleShot(0, &*w, [&] {
            runningWhenPressed = w->running();
            pressCommand(command);
        });
        pressCommand(0);
        QVERIFY(runningWhenPressed);
        QCOMPARE(w->Text2->Text(), QString());
        QVERIFY(!w->running());
        QVERIFY(w->IsLoaded());
        QVERIFY(w->Text2->hasFocus());
        QCOMPARE(w.programEnds(), 0);
    }

    void theStopKeyWhenIdleOnlyGivesTheFocusBack() {
        OpenMainWindow w;
        w->Text2->setText(QStringLiteral("kept"));
        w.clickInto(w->Text2);
        pressCommand(8);
        QCOMPARE(w->Text2->Text(), QStringLiteral("kept"));
        QVERIFY(w->Text2->hasFocus());
        QVERIFY(!w->running());
    }

    void clearingByKeyDuringARunKeepsTheRunsResult() {
        OpenMainWindow w;
        const QString source(300, u'q');
        w->Text1->setText(source);
        QTimer::singleShot(0, &*w, [&] { pressCommand(2); });
        pressCommand(0);
        QCOMPARE(w->Text1->Text(), QString());
        QCOMPARE(w->Text2->Text(), encryptedWithCurrentKey(source));
    }

    // The main window's keys belong to it alone: in the key dialog they type
    // nothing into the main window's panes and run no command.
    void aModalWindowTakesTheKeys() {
        OpenMainWindow w;
        w->Text1->setText(QStringLiteral("one"));
        bool clearedMeanwhile = true;
        QTimer::singleShot(0, &*w, [&] {
            pressCommand(2);
            clearedMeanwhile = w->Text1->Text().isEmpty();
            w->form2.hide();
        });
        pressCommand(3);
        QVERIFY(!clearedMeanwhile);
    }
};

TAINOSLOV_TEST_MAIN(ShortcutsTest)
#include "test_shortcuts.moc"
