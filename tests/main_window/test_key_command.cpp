// The key command: the dialog shown from the main window, the key it confirms
// used by the cipher, also in the middle of a run, and kept at shut-down.
#include "cipher/apply_cipher.h"
#include "key_dialog/current_key.h"
#include "main_window_fixture.h"
#include "platform/registry_hive.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

using main_window::Command;
using test_support::OpenMainWindow;

namespace {

QString cipherOf(const QString& text, const QString& key) {
    bool running = true;
    cipher::CipherHooks quiet;
    quiet.processEvents = [] {};
    return cipher::ApplyCipher(text, key, running, quiet);
}

// Answers the key dialog as soon as it shows: types the key and confirms it.
void confirmKeyWhenShown(main_window::Form1& window, const QString& key, bool* shownModal) {
    QTimer::singleShot(0, &window, [&window, key, shownModal] {
        key_dialog::Form2& dialog = window.form2;
        *shownModal = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        dialog.Text1->selectAll();
        test_support::typeText(dialog.Text1, key);
        QTest::keyClick(dialog.Text1, Qt::Key_Return);
    });
}

} // namespace

class KeyCommandTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void init() {
        config_.emplace();
        data_.emplace();
        qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
        qputenv("XDG_DATA_HOME", data_->path().toUtf8());
        hooks_.emplace();
    }
    void cleanup() { hooks_.reset(); }

    void startUpLoadsTheDialogHiddenWithTheDefaultKey() {
        OpenMainWindow w;
        QVERIFY(w->form2.isLoaded());
        QVERIFY(!w->form2.isVisible());
        QCOMPARE(&forms::Forms::at(1), &w->form2);
        QCOMPARE(key_dialog::CurrentKey, key_dialog::DefaultKey());
    }

    // A window manager that minimises the dialog all the same: going back to
    // the main window brings the dialog back instead of a blocked window.
    void activatingTheMainWindowBringsAMinimisedDialogBack() {
        OpenMainWindow w;
        bool restored = false;
        QTimer::singleShot(0, &*w, [&] {
            key_dialog::Form2& dialog = w->form2;
            dialog.showMinimized();
            const bool minimised = QTest::qWaitFor([&] { return dialog.isMinimized(); });
            QApplication::setActiveWindow(nullptr);
            w->activateWindow();
            restored = minimised && QTest::qWaitFor([&] { return !dialog.isMinimized(); }, 1000) &&
                       dialog.isVisible();
            dialog.showNormal();
            QTest::mouseClick(dialog.Command1[1], Qt::LeftButton);
        });
        w.click(main_window::Command::key);
        QVERIFY(restored);
        QVERIFY(!w->form2.isVisible());
    }

    void theConfirmedKeyIsUsedAndTheFocusComesBack() {
        OpenMainWindow w;
        w.clickInto(w->Text2);
        bool shownModal = false;
        confirmKeyWhenShown(*w, QStringLiteral("Новый ключ"), &shownModal);
        w.click(Command::key);
        QVERIFY(shownModal);
        QVERIFY(!w->form2.isVisible());
        QTRY_VERIFY(w->Text2->hasFocus());
        QCOMPARE(key_dialog::CurrentKey, QStringLiteral("Новый ключ"));

        w.clickInto(w->Text1);
        w->Text1->setText(QStringLiteral("plain text"));
        w.click(Command::encryptOrDecrypt);
        QCOMPARE(w->Text2->text(),
                 cipherOf(QStringLiteral("plain text"), QStringLiteral("Новый ключ")));
    }

    void aKeyConfirmedDuringARunServesTheCharactersThatFollow() {
        OpenMainWindow w;
        const QString source(120, u'w');
        const QString sameLengthKey = QStringLiteral("0123456789");
        QCOMPARE(sameLengthKey.size(), key_dialog::DefaultKey().size());
        w->Text1->setText(source);
        bool shownModal = false;
        QTimer::singleShot(0, &*w, [&] {
            confirmKeyWhenShown(*w, sameLengthKey, &shownModal);
            w.click(Command::key);
        });
        w.click(Command::encryptOrDecrypt);
        QVERIFY(shownModal);
        QCOMPARE(w->Text2->text(), cipherOf(source, sameLengthKey));
    }

    // What the shut-down finds in the hidden field was never confirmed: the
    // confirmed key is the one in force at the next start.
    void theKeyIsStoredAtShutDownAndInForceAtTheNextStart() {
        {
            OpenMainWindow w;
            bool shownModal = false;
            confirmKeyWhenShown(*w, QStringLiteral("kept-over-a-restart"), &shownModal);
            w.click(Command::key);
            key_dialog::CurrentKey = key_dialog::DefaultKey();
            w->form2.Text1->setText(QStringLiteral("changed just before closing"));
            w->close();
            QVERIFY(!w->isLoaded());
            QVERIFY(!w->form2.isLoaded());
        }
        key_dialog::CurrentKey.clear();
        OpenMainWindow again;
        QCOMPARE(key_dialog::CurrentKey, QStringLiteral("kept-over-a-restart"));
    }

    // SIGTERM or SIGHUP (a logout) closes the main window as its close box
    // does, here while the user is typing a key that was never confirmed.
    void aKeyHalfTypedWhenTheProgramIsEndedIsNotStored() {
        {
            OpenMainWindow w;
            bool shownModal = false;
            confirmKeyWhenShown(*w, QStringLiteral("confirmed"), &shownModal);
            w.click(Command::key);
            QTimer::singleShot(0, &*w, [&w] {
                w->form2.Text1->selectAll();
                test_support::typeText(w->form2.Text1, QStringLiteral("partia"));
                forms::Forms::Unload(*w, forms::unloadByCloseBox);
            });
            w.click(Command::key);
            QVERIFY(!w->isLoaded());
            QCOMPARE(key_dialog::CurrentKey, QStringLiteral("confirmed"));
        }
        key_dialog::CurrentKey.clear();
        OpenMainWindow again;
        QCOMPARE(key_dialog::CurrentKey, QStringLiteral("confirmed"));
    }

    void closingDuringARunUnloadsTheDialogAndStoresTheKey() {
        OpenMainWindow w;
        w->Text1->setText(QString(200, u'c'));
        w->form2.Text1->setText(QStringLiteral("stored by the cancelled close"));
        QTimer::singleShot(0, &*w, [&] { w->close(); });
        w.click(Command::encryptOrDecrypt);
        QVERIFY(w->isLoaded());
        QVERIFY(!w->form2.isLoaded());
        QCOMPARE(key_dialog::CurrentKey, QStringLiteral("stored by the cancelled close"));
        w->close();
        QVERIFY(!w->isLoaded());
    }

private:
    std::optional<QTemporaryDir> config_;
    std::optional<QTemporaryDir> data_;
};

TAINOSLOV_TEST_MAIN(KeyCommandTest)
#include "test_key_command.moc"
