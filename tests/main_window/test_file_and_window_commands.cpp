// The toolbar commands that open other windows: save, open and About.
#include "about_box/form7.h"
#include "forms/file_dialogs.h"
#include "forms/message_boxes.h"
#include "main_window_fixture.h"
#include "platform/code_page.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

using main_window::Command;
using test_support::OpenMainWindow;

namespace {

// Gives 255 bytes, one for each code, with zero left out. The counter is an int because a one-byte
// counter could never reach 256 and end the loop.
QByteArray everyCodeFrom1To255() {
    QByteArray bytes;
    for (int code = 1; code < 256; ++code)
        bytes.append(char(code));
    return bytes;
}

// The marker keeps a file that cannot be opened from comparing equal to an empty text.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// File dialogs are answered from a queue, so a test queues the answer before it clicks the
// command. Modal windows are handled by a timer set before the click, because the click does not
// return until such a window has closed.
class FileAndWindowCommandsTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void init() { hooks_.emplace(); }
    void cleanup() { hooks_.reset(); }

    void saveProposesTheCurrentPanesName_data() {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("source pane") << 1 << QStringLiteral("Исходный текст.txt");
        QTest::newRow("encrypted pane") << 2 << QStringLiteral("Шифрованный текст.txt");
    }

    void saveProposesTheCurrentPanesName() {
        QFETCH(int, pane);
        QFETCH(QString, proposed);
        OpenMainWindow w;
        pane::TextPane* current = pane == 1 ? w->Text1 : w->Text2;
        w.clickInto(current);
        // An answer without a path ends the dialog with nothing chosen. The request is still
        // recorded, which is all that the check of the proposed name needs, and the pane must keep
        // the focus afterwards.
        forms::FileDialogs::queueAnswerForTests(std::nullopt);
        w.click(Command::save);
        const auto requests = forms::FileDialogs::recordedForTests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].proposedName, proposed);
        QVERIFY(current->hasFocus());
    }

    // Takes the text from Text1 through encryption into Text2, out to a file, back into an emptied
    // Text2 and through decryption into Text1. A code lost at any step makes the last comparison
    // fail.
    void everyCodeSurvivesEncryptSaveOpenDecrypt() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cipher"));
        OpenMainWindow w;
        const QString source = platform::CodePage::active().decode(everyCodeFrom1To255());
        w->Text1->setText(source);
        w.click(Command::encryptOrDecrypt);
        forms::FileDialogs::queueAnswerForTests(path);
        // No click into Text2 is needed first: the finished run leaves the encrypted pane current,
        // so its text is the one saved.
        w.click(Command::save);
        // The answer had no extension, so "cipher" must come back as "cipher.txt", both in the
        // pane's Tag and on the disk.
        QCOMPARE(w->Text2->Tag(), path + QStringLiteral(".txt"));
        QCOMPARE(contentsOf(path + QStringLiteral(".txt")),
                 platform::CodePage::active().encode(w->Text2->text()));

        // Clearing both panes makes sure that the text compared at the end comes from the file.
        // The click into Text2 then directs the opened file there and turns the cipher button to
        // decryption.
        w.click(Command::clearAll);
        w.clickInto(w->Text2);
        forms::FileDialogs::queueAnswerForTests(path + QStringLiteral(".txt"));
        w.click(Command::open);
        QVERIFY(w->Text2->hasFocus());
        w.click(Command::encryptOrDecrypt);
        QCOMPARE(w->Text1->text(), source);
        QVERIFY(forms::MessageBoxes::recordedForTests().isEmpty());
    }

    void aboutShowsItsWindowAndGivesTheFocusBack() {
        OpenMainWindow w;
        w.clickInto(w->Text2);
        QString caption;
        QTimer::singleShot(0, &*w, [&] {
            auto* about = qobject_cast<about_box::Form7*>(QApplication::activeModalWidget());
            if (!about)
                return;
            caption = about->windowTitle();
            QTest::keyClick(about, Qt::Key_Escape);
        });
        w.click(Command::about);
        QCOMPARE(caption, QStringLiteral("О Программе \"Тайнослов\""));
        // The focus may return only after further events have been handled, so this waits for it
        // instead of checking once.
        QTRY_VERIFY(w->Text2->hasFocus());
        QCOMPARE(forms::Forms::count(), 2);
    }

    // The outer timer fires inside the run and clicks About, which blocks there. The inner timer,
    // set before that click, fires while About is open, notes whether the run is still on and
    // closes the window with Return. Only then can the run go on to its end.
    void aboutDuringARunHoldsTheRunUntilItCloses() {
        OpenMainWindow w;
        const QString source(200, u'k');
        w->Text1->setText(source);
        bool runningWhileShown = false;
        QTimer::singleShot(0, &*w, [&] {
            QTimer::singleShot(0, &*w, [&] {
                if (QWidget* about = QApplication::activeModalWidget()) {
                    runningWhileShown = w->running();
                    QTest::keyClick(about, Qt::Key_Return);
                }
            });
            w.click(Command::about);
        });
        w.click(Command::encryptOrDecrypt);
        QVERIFY(runningWhileShown);
        QVERIFY(!w->Text2->text().isEmpty());
        // The encrypted text is as long as its source, 200 characters here, so a run cut short by
        // the window would show as a shorter text.
        QCOMPARE(w->Text2->textLength(), source.size());
    }
};

TAINOSLOV_TEST_MAIN(FileAndWindowCommandsTest)
#include "test_file_and_window_commands.moc"
