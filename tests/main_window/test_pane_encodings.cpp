// A pane's file encoding through the main window's commands: a UTF-8 text opens,
// enciphers and saves as its code-page twin does, a new text saves in the code
// page, and a FIFO at «Открыть» is refused at once.
#include "fifo_writer.h"
#include "forms/file_dialogs.h"
#include "forms/message_boxes.h"
#include "main_window_fixture.h"
#include "platform/code_page.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>
#include <sys/stat.h>

using forms::FileDialogs;
using forms::MessageBoxes;
using main_window::Command;
using test_support::OpenMainWindow;

namespace {

// Holds a CR LF and the letter Ё, which in windows-1251 lies apart from the run of the other
// Russian letters. There is no line end at the close, so one added on the way would show in the
// comparison.
const QString russian = QStringLiteral("Привет, мир!\r\nЁлка");

QByteArray inCodePage(const QString& text) {
    return platform::CodePage::active().encode(text);
}

// The three bytes are the UTF-8 byte order mark.
QByteArray markedUtf8(const QString& text) {
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

// A file that cannot be opened gives a text of its own, so it is not mistaken for an empty one.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The file is closed when this returns, so the bytes are on disk before the window reads them.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class PaneEncodingsTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;
    std::optional<QTemporaryDir> folder_;

    QString inFolder(const QString& name) const { return folder_->filePath(name); }

    // The commands work on the focused pane, so the click into it comes first. The answer has to
    // be queued before the button is clicked, because the dialog asks for it during that click.
    // Saving below keeps the same order.
    void open(const OpenMainWindow& window, pane::TextPane* pane, const QString& path) {
        window.clickInto(pane);
        FileDialogs::queueAnswerForTests(path);
        window.click(Command::open);
    }

    void save(const OpenMainWindow& window, pane::TextPane* pane, const QString& path) {
        window.clickInto(pane);
        FileDialogs::queueAnswerForTests(path);
        window.click(Command::save);
    }

private slots:
    // Set once, ahead of every test, since the expected bytes are those of windows-1251 and would
    // differ under another page. The comparison makes sure that the setting took effect.
    void initTestCase() {
        qputenv("TAINOSLOV_CODEPAGE", "windows-1251");
        QCOMPARE(platform::CodePage::active().name(), QStringLiteral("windows-1251"));
    }

    void init() {
        hooks_.emplace();
        folder_.emplace();
        QVERIFY(folder_->isValid());
    }

    void cleanup() {
        hooks_.reset();
        folder_.reset();
    }

    // The key-walk cipher works on the code page's codes, so the text is what counts.
    void aUtf8FileEnciphersAsItsCodePageTwin_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("UTF-8") << russian.toUtf8();
        QTest::newRow("UTF-8 with the mark") << markedUtf8(russian);
    }
    void aUtf8FileEnciphersAsItsCodePageTwin() {
        QFETCH(QByteArray, utf8);
        writeBytes(inFolder("code page.txt"), inCodePage(russian));
        writeBytes(inFolder("utf8.txt"), utf8);
        OpenMainWindow window;

        open(window, window->Text1, inFolder("code page.txt"));
        window.click(Command::encryptOrDecrypt);
        save(window, window->Text2, inFolder("from code page.txt"));
        open(window, window->Text1, inFolder("utf8.txt"));
        // Holds for the marked file too: the mark is dropped on reading and does not become a
        // first character, which would shift the whole cipher.
        QCOMPARE(window->Text1->text(), russian);
        window.click(Command::encryptOrDecrypt);
        save(window, window->Text2, inFolder("from utf8.txt"));

        // Two empty results would be equal as well, so the comparison of the saved files counts
        // only with this check.
        QVERIFY(!window->Text2->text().isEmpty());
        QCOMPARE(contentsOf(inFolder("from utf8.txt")), contentsOf(inFolder("from code page.txt")));
        QVERIFY(MessageBoxes::recordedForTests().isEmpty());
    }

    // Opened from a UTF-8 file, the source pane saves in UTF-8 while it holds that
    // text; a text new to it saves in the code page.
    void aNewTextSavesInTheCodePage_data() {
        // Each row carries its own action on the window. The lambdas copy typed, because the data
        // function has returned, and its locals are gone, by the time a row runs.
        QTest::addColumn<std::function<void(const OpenMainWindow&)>>("change");
        QTest::addColumn<QByteArray>("saved");
        const QString typed = QStringLiteral("Ж");
        // The pane still holds the file's text, so the result stays in UTF-8. The cursor was put
        // at the start, hence the typed letter in front, and no mark is added to a file that had
        // none.
        QTest::newRow("typed into") << std::function([typed](const OpenMainWindow& window) {
            test_support::typeText(window->Text1, typed);
        }) << (typed + russian).toUtf8();
        QTest::newRow("cleared, then typed into")
            << std::function([typed](const OpenMainWindow& window) {
                   window.click(Command::clearCurrent);
                   test_support::typeText(window->Text1, typed);
               })
            << inCodePage(typed);
        QTest::newRow("both cleared, then typed into")
            << std::function([typed](const OpenMainWindow& window) {
                   window.click(Command::clearAll);
                   test_support::typeText(window->Text1, typed);
               })
            << inCodePage(typed);
        // No clear command is involved: emptying the pane by hand is enough to forget the file's
        // encoding.
        QTest::newRow("emptied by keys, then typed into")
            << std::function([typed](const OpenMainWindow& window) {
                   window->Text1->selectAll();
                   QTest::keyClick(window->Text1, Qt::Key_Delete);
                   test_support::typeText(window->Text1, typed);
               })
            << inCodePage(typed);
        // Enciphers the opened text and deciphers it back into the same pane. The characters are
        // those of the file, but they came from the cipher and not from it, so they are saved in
        // the code page.
        QTest::newRow("filled by a decryption") << std::function([](const OpenMainWindow& window) {
            window.click(Command::encryptOrDecrypt);
            window.clickInto(window->Text2);
            window.click(Command::encryptOrDecrypt);
        }) << inCodePage(russian);
    }
    void aNewTextSavesInTheCodePage() {
        QFETCH(std::function<void(const OpenMainWindow&)>, change);
        QFETCH(QByteArray, saved);
        writeBytes(inFolder("utf8.txt"), russian.toUtf8());
        OpenMainWindow window;
        open(window, window->Text1, inFolder("utf8.txt"));
        window->Text1->moveCursor(QTextCursor::Start);

        change(window);
        save(window, window->Text1, inFolder("saved.txt"));

        QCOMPARE(contentsOf(inFolder("saved.txt")), saved);
        QVERIFY(MessageBoxes::recordedForTests().isEmpty());
    }

    // A plain open of a FIFO for reading waits until something opens it for writing, which would
    // block the window. The refusal has to depend on the kind of file, and it leaves the pane's
    // text, its empty Tag and the focus as they were.
    void aFifoAtOpenIsRefusedAtOnce() {
        const QString fifo = inFolder("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        OpenMainWindow window;
        window->Text1->setText(QStringLiteral("before"));
        {
            test_support::FifoWriter writer(fifo);
            open(window, window->Text1, fifo);
        }

        QCOMPARE(window->Text1->text(), QStringLiteral("before"));
        QCOMPARE(window->Text1->Tag(), QString());
        QCOMPARE(
            MessageBoxes::recordedForTests(),
            QStringList{
                QStringLiteral("Не удалось открыть файл «%1».\nЭто не обычный файл.").arg(fifo)});
        QVERIFY(window->Text1->hasFocus());
    }
};

TAINOSLOV_TEST_MAIN(PaneEncodingsTest)
#include "test_pane_encodings.moc"
