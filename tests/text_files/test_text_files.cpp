// Opening and saving a pane's text through the file dialogs, byte for byte in the
// code page or in UTF-8, the question before characters are lost, and the
// failures that must leave pane and file as they were.
// It stays one program: every case works on the one window of two panes in a
// fresh working folder that init builds, and the real dialog's cases are few.
#include "fifo_writer.h"
#include "forms/file_dialogs.h"
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "pane/text_pane.h"
#include "platform/code_page.h"
#include "platform/whole_file_write.h"
#include "test_hooks.h"
#include "test_main.h"
#include "text_files/loss_question.h"
#include "text_files/text_files.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using forms::FileDialogs;
using forms::MessageBoxes;
using pane::TextPane;
using text_files::Failures;

namespace {

// The filter texts are compared whole with what the dialogs receive, so a change of wording in the
// program has to be made here too.
const QString saveFilter = QStringLiteral("Текстовый файл (*.txt)");
const QStringList openFilters = {QStringLiteral("Текстовые файлы (*.txt)"),
                                 QStringLiteral("Все файлы (*.*)")};

// The marker tells a missing file from an empty one. The tests of refused saves compare against it
// to show that no file was made.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// The checks return from this helper alone. A failure marks the test as failed, but the calling
// test function goes on to its next statement.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What the system says when the path cannot be opened for reading.
QString reasonOpeningFails(const QString& path) {
    // The text is taken from the system at run time because it varies with platform and language.
    // An empty result means that the path did open.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

// Hidden entries are included so that a temporary file left behind under a dotted name makes a
// comparison fail. FIFOs and devices are not listed, since QDir::System is not asked for.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The three bytes are U+FEFF in UTF-8. An empty text therefore gives a file of three bytes, not an
// empty one.
QByteArray markedUtf8(const QString& text) {
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

// Decodes the 255 bytes 1 to 255 with the active code page, so the page has to be chosen before
// this is called.
QString allCodesButZero() {
    QByteArray bytes;
    for (int code = 1; code <= 255; ++code)
        bytes.append(char(code));
    return platform::CodePage::active().decode(bytes);
}

// Lowers the largest file this process may write; writing past it fails with
// EFBIG instead of a signal. Works for root as well.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, since its default action would end the whole
    // test program. Just the soft limit is lowered. The hard one stays as it was, which lets the
    // destructor raise the soft limit again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undone in the opposite order: the limit goes up first, so that no write can meet the low
    // limit with the signal's old handling back in force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// File access of this thread as the unprivileged user nobody, for whom a
// folder's mode holds, as it does not for root. Nothing changes for a user
// who is not root.
class AccessAsNobody {
public:
    // Giving up file system user 0 also takes away the capabilities with which root passes over
    // file modes. The effective user stays root, and that is what permits the destructor to switch
    // back. Only file access in this thread is affected, so the scope should hold little more than
    // the call under test.
    AccessAsNobody() {
        if (root_) {
            ::setfsgid(nobody);
            ::setfsuid(nobody);
        }
    }
    ~AccessAsNobody() {
        if (root_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    AccessAsNobody(const AccessAsNobody&) = delete;
    AccessAsNobody& operator=(const AccessAsNobody&) = delete;

private:
    static constexpr unsigned nobody = 65534;
    // Decided once, so that constructor and destructor agree on whether there is anything to
    // switch.
    const bool root_ = ::geteuid() == 0;
};

// Gives 0 when the path cannot be examined. Comparing the number before and after a save tells a
// file written in place, which keeps its inode, from one replaced by another file.
ino_t inodeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Runs the action on the modal window of the type once it is shown.
template <typename Window>
void whenShown(std::function<void(Window&)> action, int triesLeft = 200) {
    // The call under test blocks in the dialog's own event loop, so this must be scheduled before
    // that call; the timer then fires inside the loop. Each miss schedules another look 10 ms
    // later, 201 looks in all or about two seconds. After that it gives up silently and the action
    // never runs, so callers start their result variables at values that fail the test.
    QTimer::singleShot(10, [action, triesLeft] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<Window*>(widget);
            // Top-level widgets include hidden ones, so a dialog that exists but is not yet on
            // screen is left for a later look.
            if (window != nullptr && window->isVisible()) {
                // The action may close and destroy windows, which would leave stale pointers in
                // the list being walked. Returning at once avoids touching them and also makes the
                // action run a single time.
                action(*window);
                return;
            }
        }
        if (triesLeft > 0)
            whenShown<Window>(action, triesLeft - 1);
    });
}

// The object names used by these helpers belong to Qt's own widget dialog. Without such a combo
// box the list comes back empty, and the comparison in the test fails.
QStringList filterTextsShown(QFileDialog& dialog) {
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QStringList texts;
    for (int index = 0; combo != nullptr && index < combo->count(); ++index)
        texts.append(combo->itemText(index));
    return texts;
}

// Selecting everything first makes the typed name replace the proposed one instead of being added
// to it. Return accepts the dialog, and may open a further question before this function comes
// back.
void typeFileNameAndEnter(QFileDialog& dialog, const QString& name) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Whether the dialog's list offers the name as an entry the user can pick.
bool listsEnabled(QFileDialog& dialog, const QString& name) {
    // Rows are counted under the view's root, which is the folder being shown. An entry that is
    // absent and one that is greyed out both give false, so it does not matter in which way a
    // filter excludes a file.
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        const QModelIndex entry = model->index(row, 0, list->rootIndex());
        if (entry.data().toString() == name)
            return entry.flags().testFlag(Qt::ItemIsEnabled);
    }
    return false;
}

// The titles of the detail view's columns narrower than their texts, or
// reaching past the view.
QStringList cutColumns(QTreeView& view) {
    // QTreeView redeclares sizeHintForColumn as protected, while it is public in
    // QAbstractItemView. The call has to go through a reference to the base class.
    const QAbstractItemView& items = view;
    const QHeaderView* header = view.header();
    QStringList cut;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // The position counts from the viewport's left edge. A column starting at 300 and 80 wide
        // ends at 380, so in a viewport of 360 it is reported even if its own texts fit.
        const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
        if (header->sectionSize(column) < items.sizeHintForColumn(column) ||
            right > view.viewport()->width()) {
            cut.append(header->model()->headerData(column, Qt::Horizontal).toString());
        }
    }
    return cut;
}

// Whether the detail view shows the entry's size, which is filled in last.
bool sizeListed(QTreeView& view, const QString& name) {
    // Column 1 of the dialog's file model holds the size. A name not listed yet gives false as
    // well, so the function can be polled while the folder is still being read.
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(view.rootIndex()); ++row) {
        const QModelIndex entry = model->index(row, 0, view.rootIndex());
        if (entry.data().toString() == name)
            return !entry.siblingAtColumn(1).data().toString().isEmpty();
    }
    return false;
}

} // namespace

// A window with both panes, each holding a text and a Tag of its own.
class TextFilesTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private:
    // Folder and window are owned here and made anew by init. The two pane pointers are plain
    // references into that setup: they are set by init and must not be used once cleanup has
    // dropped the window.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<forms::Form> window_;
    TextPane* source_ = nullptr;
    TextPane* encrypted_ = nullptr;

    QString inFolder(const QString& name) const { return folder_->filePath(name); }

    // Also serves after a successful read, with the new text and path as the expected values. As
    // its checks return from here alone, the calling test continues after a mismatch.
    void verifyPaneUnchanged(const TextPane& pane, const QString& text, const QString& tag) {
        QCOMPARE(pane.text(), text);
        QCOMPARE(pane.Tag(), tag);
    }

    // A folder, a FIFO, a device like the null device, and a file one character
    // longer than a pane holds. A read of the FIFO is given a writer, so that one
    // that waited for it would read an empty file.
    void makeOddFiles() {
        // The names made here are the ones the data rows refer to. The result of mknod is not
        // checked because making a device needs privileges; a test that uses the device has to
        // look whether it exists. The long file has 65,501 bytes.
        QVERIFY(QDir(folder_->path()).mkdir("folder"));
        QCOMPARE(::mkfifo(QFile::encodeName(inFolder("fifo")).constData(), 0600), 0);
        ::mknod(QFile::encodeName(inFolder("device")).constData(), S_IFCHR | 0600, makedev(1, 3));
        writeBytes(inFolder("long.txt"), QByteArray(TextPane::maxLength + 1, 'x'));
    }

    // Exactly one message is expected, so a failure reported twice, or by a question as well as a
    // message, is caught too.
    void verifyOneMessageNaming(const QString& path) {
        const QStringList texts = MessageBoxes::recordedForTests();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(path), qPrintable(texts.first()));
    }

private slots:
    // The byte strings expected throughout assume this code page. If it is not the active one, the
    // check fails here and QTest runs none of the test functions.
    void initTestCase() {
        qputenv("TAINOSLOV_CODEPAGE", "windows-1251");
        QCOMPARE(platform::CodePage::active().name(), QStringLiteral("windows-1251"));
    }

    // QTest calls this before every data row, so rows share neither files, panes nor queued
    // answers. The new folder also becomes the working folder, which is where names without a path
    // lead. Both panes start with an empty Tag, and several tests rely on that.
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        QVERIFY(QDir::setCurrent(folder_->path()));
        window_ = std::make_unique<forms::Form>();
        source_ = new TextPane(window_.get());
        encrypted_ = new TextPane(window_.get());
        source_->setText(QStringLiteral("исходный"));
        encrypted_->setText(QStringLiteral("шифрованный"));
        hooks_.emplace();
    }

    // The window goes while the hooks are still in place, so whatever its end sets off is met by
    // them. The folder goes last, after everything that may have used its files.
    void cleanup() {
        window_.reset();
        hooks_.reset();
        folder_.reset();
    }

    // An empty tag selects the pane's own default name. A tag that is set must be proposed as it
    // stands, whether it is relative, ends in something other than .txt or contains a space.
    void saveProposesTheTagOrThePanesName_data() {
        QTest::addColumn<int>("paneNumber");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("source pane") << 1 << ""
                                     << "Исходный текст.txt";
        QTest::newRow("encrypted pane") << 2 << ""
                                        << "Шифрованный текст.txt";
        QTest::newRow("tag of the source pane") << 1 << "/some where/old notes.doc"
                                                << "/some where/old notes.doc";
        QTest::newRow("tag of the encrypted pane") << 2 << "relative.TXT"
                                                   << "relative.TXT";
    }
    void saveProposesTheTagOrThePanesName() {
        QFETCH(int, paneNumber);
        QFETCH(QString, tag);
        QFETCH(QString, proposed);
        TextPane& pane = paneNumber == 1 ? *source_ : *encrypted_;
        pane.setTag(tag);
        // An empty answer stands for Cancel: the request is recorded, but nothing gets written.
        FileDialogs::queueAnswerForTests(std::nullopt);

        text_files::SaveTextAs(*window_, pane, std::int16_t(paneNumber));

        const QList<FileDialogs::Request> requests = FileDialogs::recordedForTests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().kind, FileDialogs::Request::Kind::save);
        QCOMPARE(requests.first().proposedName, proposed);
        QCOMPARE(requests.first().filters, QStringList{saveFilter});
    }

    // The ending is matched by exact case, so "notes.TXT" gains a second one. A name that is
    // nothing but ".txt" already ends in it and stays.
    void savedNameGetsTextEnding_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no ending") << "notes"
                                   << "notes.txt";
        QTest::newRow("ending kept") << "notes.txt"
                                     << "notes.txt";
        QTest::newRow("capitals are another ending") << "notes.TXT"
                                                     << "notes.TXT.txt";
        QTest::newRow("mixed case") << "notes.Txt"
                                    << "notes.Txt.txt";
        QTest::newRow("other ending") << "notes.doc"
                                      << "notes.doc.txt";
        QTest::newRow("shorter than the proposed name") << "a"
                                                        << "a.txt";
        QTest::newRow("ending without a name") << ".txt"
                                               << ".txt";
        // The cut has to come before the ending is added: "notes", NUL, ".doc" becomes "notes" and
        // then "notes.txt". In the other order the added ending would be cut off again, leaving
        // "notes".
        QTest::newRow("cut at the first NUL") << QStringLiteral("notes\u0000.doc") << "notes.txt";
    }
    void savedNameGetsTextEnding() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        FileDialogs::queueAnswerForTests(inFolder(typed));

        text_files::SaveTextAs(*window_, *encrypted_, 2);

        // Comparing the whole folder listing shows that one file exists under the expected name
        // and that no temporary file stayed beside it.
        QCOMPARE(entriesOf(folder_->path()), QStringList{written});
        QCOMPARE(contentsOf(inFolder(written)),
                 QByteArray("\xF8\xE8\xF4\xF0\xEE\xE2\xE0\xED\xED\xFB\xE9"));
        QCOMPARE(encrypted_->Tag(), inFolder(written));
        QVERIFY(MessageBoxes::recordedForTests().isEmpty());
    }

    void nextSaveProposesThePathLastUsed_data() {
        QTest::addColumn<bool>("opened");
        QTest::newRow("after a save") << false;
        QTest::newRow("after an open") << true;
    }
    void nextSaveProposesThePathLastUsed() {
        QFETCH(bool, opened);
        writeBytes(inFolder("old.txt"), "old");
        if (opened) {
            FileDialogs::queueAnswerForTests(inFolder("old.txt"));
            text_files::OpenTextFile(*window_, *source_, 1);
        } else {
            // The typed "old" turns into "old.txt", which exists, so the program asks before
            // replacing it. The answer queued next is for that question.
            FileDialogs::queueAnswerForTests(inFolder("old"));
            MessageBoxes::queueAnswerForTests(true);
            text_files::SaveTextAs(*window_, *source_, 1);
        }
        QCOMPARE(source_->Tag(), inFolder("old.txt"));
        // The second dialog is cancelled, since what matters is the name it was given, not a
        // further file.
        FileDialogs::queueAnswerForTests(std::nullopt);

        text_files::SaveTextAs(*window_, *source_, 1);

        QCOMPARE(FileDialogs::recordedForTests().last().proposedName, inFolder("old.txt"));
    }

    void cancelChangesNothing_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("open") << false;
    }
    void cancelChangesNothing() {
        QFETCH(bool, save);
        writeBytes(inFolder("present.txt"), "present");
        source_->setTag(inFolder("present.txt"));
        // A pointer other than the default shows that cancelling does not touch it. Had the test
        // started from the default pointer, a needless reset would go unnoticed.
        window_->setMousePointer(forms::pointerArrowHourglass);
        FileDialogs::queueAnswerForTests(std::nullopt);

        if (save)
            text_files::SaveTextAs(*window_, *source_, 1);
        else
            text_files::OpenTextFile(*window_, *source_, 1);

        QCOMPARE(FileDialogs::recordedForTests().size(), 1);
        verifyPaneUnchanged(*source_, QStringLiteral("исходный"), inFolder("present.txt"));
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerArrowHourglass));
        QCOMPARE(entriesOf(folder_->path()), QStringList{"present.txt"});
        QCOMPARE(contentsOf(inFolder("present.txt")), QByteArray("present"));
        QVERIFY(MessageBoxes::recordedForTests().isEmpty());
    }

    // The other pane gets a text and a Tag of its own beforehand, so that a read into the wrong
    // pane, or one that sets both, shows up.
    void openFillsOnlyTheGivenPane() {
        writeBytes(inFolder("file.txt"), "from the file");
        source_->setTag(QStringLiteral("/source/tag.txt"));
        FileDialogs::queueAnswerForTests(inFolder("file.txt"));

        text_files::OpenTextFile(*window_, *encrypted_, 2);

        const QList<FileDialogs::Request> requests = FileDialogs::recordedForTests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().kind, FileDialogs::Request::Kind::open);
        QCOMPARE(requests.first().filters, openFilters);
        verifyPaneUnchanged(*encrypted_, QStringLiteral("from the file"), inFolder("file.txt"));
        verifyPaneUnchanged(*source_, QStringLiteral("исходный"),
                            QStringLiteral("/source/tag.txt"));
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerDefault));
    }

    // The name is cut to "plain", and a file of just that name exists. Had an ending been added as
    // it is on saving, the read would look for "plain.txt" and fail.
    void openedPathIsCutAtItsFirstNulAndGetsNoEnding() {
        writeBytes(inFolder("plain"), "no ending");
        FileDialogs::queueAnswerForTests(inFolder(QStringLiteral("plain\u0000.txt")));

        text_files::OpenTextFile(*window_, *source_, 1);

        verifyPaneUnchanged(*source_, QStringLiteral("no ending"), inFolder("plain"));
    }

    // Each row pairs the file's bytes with the pane's text. Line ends must pass through untouched
    // in either direction, and 0x98, which windows-1251 leaves unassigned, must survive as U+0098.
    void filesHoldThePanesCodes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("Cyrillic") << QByteArray("\xC0\xE1") << QStringLiteral("Аб");
        QTest::newRow("CR LF, no line end added")
            << QByteArray("a\r\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("lone CR and LF") << QByteArray("\ra\n\n\r") << QStringLiteral("\ra\n\n\r");
        QTest::newRow("0x98") << QByteArray("\x98") << QStringLiteral("\u0098");
        QTest::newRow("every code but 0")
            << platform::CodePage::active().encode(allCodesButZero()) << allCodesButZero();
    }
    // The text is written from one pane and read into the other, so the comparison cannot succeed
    // merely because a pane kept its old text. Write and read each set the Tag of the pane they
    // were given.
    void filesHoldThePanesCodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        source_->setText(text);

        QVERIFY(text_files::WriteTextFile(*window_, *source_, inFolder("out.txt")));
        QCOMPARE(contentsOf(inFolder("out.txt")), bytes);
        QVERIFY(text_files::ReadTextFile(*window_, *encrypted_, 2, inFolder("out.txt")));

        verifyPaneUnchanged(*encrypted_, text, inFolder("out.txt"));
        QCOMPARE(source_->Tag(), inFolder("out.txt"));
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerDefault));
    }

    // Each file opens into the pane as the program shows it and is saved back by
    // Save As byte for byte. Only the source pane tells UTF-8 apart.
    void filesOpenAndSaveBackByteForByte_data() {
        using platform::FileEncoding;
        QTest::addColumn<int>("paneNumber");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<FileEncoding>("encoding");
        const QString russian = QStringLiteral("Привет, мир!\r\nЁлка");
        const QByteArray russianInCodePage = platform::CodePage::active().encode(russian);
        QByteArray highBytes;
        for (int code = 0x80; code <= 0xFF; ++code)
            highBytes.append(char(code));
        QTest::newRow("ASCII only")
            << 1 << QByteArray("plain\r\ntext") << "plain\r\ntext" << FileEncoding::codePage;
        QTest::newRow("Cyrillic in windows-1251")
            << 1 << russianInCodePage << russian << FileEncoding::codePage;
        QTest::newRow("Cyrillic in UTF-8")
            << 1 << russian.toUtf8() << russian << FileEncoding::utf8;
        // The mark is not part of the shown text. The pane's encoding remembers it, which is how
        // the save can put the three bytes back.
        QTest::newRow("Cyrillic in UTF-8 with the mark")
            << 1 << markedUtf8(russian) << russian << FileEncoding::utf8WithMark;
        QTest::newRow("the mark alone")
            << 1 << markedUtf8(QString()) << QString() << FileEncoding::utf8WithMark;
        // One mark is taken off at most: the file starts with EF BB BF twice, and the second stays
        // in the text as U+FEFF before the x.
        QTest::newRow("a second mark is text")
            << 1 << markedUtf8(QStringLiteral("\uFEFFx")) << QStringLiteral("\uFEFFx")
            << FileEncoding::utf8WithMark;
        QTest::newRow("beyond windows-1251 in UTF-8")
            << 1 << QStringLiteral("漢 \U0001F600").toUtf8() << QStringLiteral("漢 \U0001F600")
            << FileEncoding::utf8;
        // D0 9F is a whole character but D1 lacks its second byte. One bad sequence sends the
        // entire file to the code page, so the first two bytes also show as two characters, three
        // in all.
        QTest::newRow("invalid UTF-8: a sequence cut short")
            << 1 << QByteArray("\xD0\x9F\xD1") << QStringLiteral("РџС") << FileEncoding::codePage;
        QTest::newRow("invalid UTF-8: an overlong form")
            << 1 << QByteArray("\xC0\xAF") << QStringLiteral("АЇ") << FileEncoding::codePage;
        // The mark does not decide by itself. As FF is invalid in UTF-8, all four bytes are read
        // in the code page and the mark's own bytes appear as text.
        QTest::newRow("invalid UTF-8 after the mark")
            << 1 << QByteArray("\xEF\xBB\xBF\xFF") << QStringLiteral("п»їя")
            << FileEncoding::codePage;
        QTest::newRow("bytes 0x80 to 0xFF")
            << 1 << highBytes << platform::CodePage::active().decode(highBytes)
            << FileEncoding::codePage;
        // These four bytes are two characters in UTF-8 and four in the code page. This row and the
        // next differ in the pane alone, so together they show that the pane's number decides.
        QTest::newRow("cipher text that is valid UTF-8, lower pane")
            << 2 << QByteArray("\xC3\xA9\xD0\x9F") << QStringLiteral("Г©Рџ")
            << FileEncoding::codePage;
        QTest::newRow("the same bytes, source pane")
            << 1 << QByteArray("\xC3\xA9\xD0\x9F") << QStringLiteral("éП") << FileEncoding::utf8;
    }
    void filesOpenAndSaveBackByteForByte() {
        QFETCH(int, paneNumber);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(platform::FileEncoding, encoding);
        writeBytes(inFolder("file.txt"), bytes);
        TextPane& pane = paneNumber == 1 ? *source_ : *encrypted_;
        FileDialogs::queueAnswerForTests(inFolder("file.txt"));

        text_files::OpenTextFile(*window_, pane, std::int16_t(paneNumber));

        verifyPaneUnchanged(pane, shown, inFolder("file.txt"));
        QCOMPARE(pane.fileEncoding(), encoding);
        // Removing the file first makes sure that the bytes compared below come from the save and
        // not from the setup at the start.
        QVERIFY(QFile::remove(inFolder("file.txt")));
        FileDialogs::queueAnswerForTests(inFolder("file.txt"));

        text_files::SaveTextAs(*window_, pane, std::int16_t(paneNumber));

        QCOMPARE(contentsOf(inFolder("file.txt")), bytes);
        QVERIFY(MessageBoxes::recordedForTests().isEmpty());
    }

    // A FIFO is refused without waiting for a writer; a device is never read.
    void failedReadKeepsThePane_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        const QString notAFile = QStringLiteral("Это не обычный файл.");
        QTest::newRow("a folder") << "folder" << notAFile;
        QTest::newRow("a FIFO") << "fifo" << notAFile;
        QTest::newRow("a device") << "device" << notAFile;
        QTest::newRow("missing folder") << "missing/file.txt" << QString();
        QTest::newRow("one character too many") << "long.txt" << QStringLiteral("65500");
    }
    void failedReadKeepsThePane() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        makeOddFiles();
        // Without the right to make device nodes there is nothing to read in this row, so it is
        // skipped instead of failing on a missing file.
        if (name == QStringLiteral("device") && !QFileInfo::exists(inFolder(name)))
            QSKIP("no device node can be made here");
        encrypted_->setTag(QStringLiteral("/before.txt"));
        // Asked for before the read, by opening the same path in the same way a plain QFile would.
        if (reason.isEmpty())
            reason = reasonOpeningFails(inFolder(name));

        {
            // The writer lives just as long as this block, so it is gone before the results are
            // checked.
            const test_support::FifoWriter writer(inFolder("fifo"));
            QVERIFY(!text_files::ReadTextFile(*window_, *encrypted_, 2, inFolder(name)));
        }

        verifyPaneUnchanged(*encrypted_, QStringLiteral("шифрованный"),
                            QStringLiteral("/before.txt"));
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerDefault));
        verifyOneMessageNaming(inFolder(name));
        QVERIFY2(MessageBoxes::recordedForTests().first().contains(reason), qPrintable(reason));
    }

    // A pane holds 65,500 characters, however many bytes each takes in the file.
    void theLimitCountsCharacters_data() {
        // A full pane of two-byte letters is 131,000 bytes of UTF-8, and one of three-byte
        // characters with the mark is 196,503; both must open. In the encrypted pane the same
        // 131,000 bytes count as that many characters of the code page and are refused.
        QTest::addColumn<int>("paneNumber");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opens");
        const int most = TextPane::maxLength;
        QTest::newRow("code page, full") << 1 << QByteArray(most, 'x') << true;
        QTest::newRow("UTF-8, full") << 1 << QString(most, u'ж').toUtf8() << true;
        QTest::newRow("UTF-8 with the mark, three bytes each")
            << 1 << markedUtf8(QString(most, u'漢')) << true;
        QTest::newRow("UTF-8, one character too many")
            << 1 << QString(most + 1, u'ж').toUtf8() << false;
        QTest::newRow("UTF-8 bytes in the encrypted pane")
            << 2 << QString(most, u'ж').toUtf8() << false;
    }
    void theLimitCountsCharacters() {
        QFETCH(int, paneNumber);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        writeBytes(inFolder("full.txt"), bytes);
        TextPane& pane = paneNumber == 1 ? *source_ : *encrypted_;
        const QString before = pane.text();

        QCOMPARE(text_files::ReadTextFile(*window_, pane, std::int16_t(paneNumber),
                                          inFolder("full.txt")),
                 opens);

        if (opens)
            QCOMPARE(pane.textLength(), TextPane::maxLength);
        else
            QCOMPARE(pane.text(), before);
        // A refused file leaves the Tag as init had it, empty, so the next save cannot propose a
        // file that was never opened.
        QCOMPARE(pane.Tag(), opens ? inFolder("full.txt") : QString());
        QCOMPARE(MessageBoxes::recordedForTests().size(), opens ? 0 : 1);
    }

    void silentReadShowsNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("missing file") << "missing.txt";
        QTest::newRow("too long") << "long.txt";
    }
    void silentReadShowsNothing() {
        QFETCH(QString, name);
        makeOddFiles();

        {
            const test_support::FifoWriter writer(inFolder("fifo"));
            // The same kinds of failure as with messages, but the return value is the single sign
            // of them: no box, no change to pane, Tag or pointer.
            QVERIFY(
                !text_files::ReadTextFile(*window_, *source_, 1, inFolder(name), Failures::silent));
        }

        verifyPaneUnchanged(*source_, QStringLiteral("исходный"), QString());
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerDefault));
        QVERIFY(MessageBoxes::recordedForTests().isEmpty());
    }

    void failedWriteKeepsTheOldFile_data() {
        // A size limit of -1 means that none is set. In the row with a limit, 1,000 letters of one
        // byte each meet a limit of 100 bytes, so the write breaks off after it has begun.
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("sizeLimit");
        QTest::addColumn<bool>("commitFails");
        QTest::newRow("missing folder") << "missing/new.txt" << qint64(-1) << false;
        QTest::newRow("a folder") << "folder" << qint64(-1) << false;
        QTest::newRow("disk full") << "old.txt" << qint64(100) << false;
        QTest::newRow("final rename fails") << "old.txt" << qint64(-1) << true;
    }
    void failedWriteKeepsTheOldFile() {
        QFETCH(QString, name);
        QFETCH(qint64, sizeLimit);
        QFETCH(bool, commitFails);
        QVERIFY(QDir(folder_->path()).mkdir("folder"));
        writeBytes(inFolder("old.txt"), "the old text, whole");
        source_->setText(QString(1000, u'ж'));
        source_->setTag(QStringLiteral("/before.txt"));

        bool written = false;
        {
            // The limit applies to the whole process, the test's own output included if that goes
            // to a file. The block ends it before any check can print something.
            std::unique_ptr<FileSizeLimit> limit;
            if (sizeLimit >= 0)
                limit = std::make_unique<FileSizeLimit>(rlim_t(sizeLimit));
            if (commitFails)
                platform::queueCommitFailureForTests();
            written = text_files::WriteTextFile(*window_, *source_, inFolder(name));
        }

        QVERIFY(!written);
        // The exact listing shows both that the old file is still there under its name and that
        // the unfinished new one was cleaned away.
        QCOMPARE(entriesOf(folder_->path()), (QStringList{"folder", "old.txt"}));
        QCOMPARE(contentsOf(inFolder("old.txt")), QByteArray("the old text, whole"));
        QVERIFY(entriesOf(inFolder("folder")).isEmpty());
        QCOMPARE(source_->Tag(), QStringLiteral("/before.txt"));
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerDefault));
        verifyOneMessageNaming(inFolder(name));
    }

    // Where the folder allows it, the new text goes to a file beside the old one,
    // which then replaces it; where it does not, a file the user may write is
    // written in place.
    void aFileInAClosedFolderIsWrittenInPlace_data() {
        // The last column says whether the save should succeed. The row with an open folder and a
        // read-only file is not among them.
        QTest::addColumn<bool>("folderOpen");
        QTest::addColumn<bool>("fileWritable");
        QTest::addColumn<bool>("written");
        QTest::newRow("open folder: replaced") << true << true << true;
        QTest::newRow("closed folder: in place") << false << true << true;
        QTest::newRow("closed folder, file read-only: not at all") << false << false << false;
    }
    void aFileInAClosedFolderIsWrittenInPlace() {
        QFETCH(bool, folderOpen);
        QFETCH(bool, fileWritable);
        QFETCH(bool, written);
        QVERIFY(QDir(folder_->path()).mkdir("folder"));
        const QString path = inFolder("folder/old.txt");
        writeBytes(path, "old");
        // A temporary folder is open to its owner alone. Others need the right to pass through it,
        // or the unprivileged user could not reach the inner folder and every row would fail for
        // the wrong reason.
        QVERIFY(QFile::setPermissions(folder_->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner | QFile::ExeOther));
        // Qt's permission values have one hexadecimal digit each for owner, current user, group
        // and others, so 0x7777 grants everything to everyone. The closed folder can be listed and
        // entered, but no entry can be created or renamed in it.
        QVERIFY(QFile::setPermissions(inFolder("folder"),
                                      folderOpen ? QFile::Permissions(0x7777)
                                                 : QFile::ReadOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(path, fileWritable ? QFile::Permissions(0x6666)
                                                         : QFile::ReadOwner | QFile::ReadOther));
        const ino_t before = inodeOf(path);
        source_->setText(QStringLiteral("новый"));

        bool saved = false;
        {
            AccessAsNobody nobody;
            // If a file can be made in the closed folder all the same, the mode is not being
            // enforced for this user or file system, and the row would prove nothing.
            if (!folderOpen && QFile(inFolder("folder/probe")).open(QIODevice::WriteOnly))
                QSKIP("the folder cannot be closed to this test here");
            saved = text_files::WriteTextFile(*window_, *source_, path);
        }
        // Gives the owner full access again after the switch of user has ended, so that the folder
        // can be listed here and removed in cleanup.
        QVERIFY(QFile::setPermissions(inFolder("folder"), QFile::Permissions(0x7700)));

        QCOMPARE(saved, written);
        QCOMPARE(contentsOf(path), written ? QByteArray("\xED\xEE\xE2\xFB\xE9") : "old");
        // Replacing the file changes its inode. In both closed rows it stays: once because the
        // text was written into the existing file, once because nothing was written.
        QCOMPARE(inodeOf(path) == before, !folderOpen);
        QCOMPARE(entriesOf(inFolder("folder")), QStringList{"old.txt"});
        QCOMPARE(MessageBoxes::recordedForTests().size(), written ? 0 : 1);
    }

    // The dialog itself asks about the name as typed. For "old" it sees no such file; the program
    // adds the ending afterwards, arrives at the existing "old.txt" and has to ask on its own.
    void replacingAFileTheDialogDidNotAskAbout_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Да replaces it") << "old" << true << true << true;
        QTest::newRow("Нет keeps it") << "old" << true << false << false;
        // The queued answer is No although no question is expected. Were one asked here by
        // mistake, the file would stay old and the row would fail.
        QTest::newRow("the dialog asked already") << "old.txt" << false << false << true;
    }
    void replacingAFileTheDialogDidNotAskAbout() {
        QFETCH(QString, typed);
        QFETCH(bool, asked);
        QFETCH(bool, yes);
        QFETCH(bool, replaced);
        writeBytes(inFolder("old.txt"), "old");
        source_->setText(QStringLiteral("новый"));
        FileDialogs::queueAnswerForTests(inFolder(typed));
        MessageBoxes::queueAnswerForTests(yes);

        text_files::SaveTextAs(*window_, *source_, 1);

        QCOMPARE(contentsOf(inFolder("old.txt")),
                 replaced ? QByteArray("\xED\xEE\xE2\xFB\xE9") : QByteArray("old"));
        QCOMPARE(entriesOf(folder_->path()), QStringList{"old.txt"});
        QCOMPARE(MessageBoxes::recordedForTests().size(), asked ? 1 : 0);
        if (asked)
            QVERIFY(MessageBoxes::recordedForTests().first().contains(inFolder("old.txt")));
        // Declining leaves the Tag empty, since the pane has not been saved under that path.
        QCOMPARE(source_->Tag(), replaced ? inFolder("old.txt") : QString());
    }

    // The file keeps code 0; each unit the code page lacks becomes a '?' of its
    // own, unless the text goes to UTF-8, where a later save keeps it.
    void textTheCodePageLacksIsSavedOnlyWhenAgreed_data() {
        using platform::FileEncoding;
        QTest::addColumn<QString>("text");
        QTest::addColumn<MessageBoxes::Answer>("answer");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<FileEncoding>("encoding");
        // The length is given because the text contains a zero. Its six units are a, 0, one for 漢,
        // two surrogates for the emoji, and b. Three of them are missing from the code page, hence
        // the 3 in the question and three question marks between the zero and the b.
        const QString lossy = QString::fromUtf16(u"a\0漢😀b", 6);
        const QString question =
            QStringLiteral("\n\nСохранить всё равно? В UTF-8 сохранятся все знаки.");
        // This is the end of the message, matched with endsWith; the words before it are not
        // compared. A row with an empty text here expects no question.
        const QString named = QStringLiteral("(первый из них — «漢»).\nВ файле они станут знаками "
                                             "«?», всего знаков «?»: 3.") +
                              question;
        QTest::newRow("Да") << lossy << MessageBoxes::Answer::yes << named
                            << QByteArray("a\0???b", 6) << FileEncoding::codePage;
        QTest::newRow("Нет") << lossy << MessageBoxes::Answer::no << named << QByteArray()
                             << FileEncoding::codePage;
        QTest::newRow("Сохранить в UTF-8") << lossy << MessageBoxes::Answer::alternative << named
                                           << lossy.toUtf8() << FileEncoding::utf8;
        QTest::newRow("exactly one character lacking")
            << QStringLiteral("漢") << MessageBoxes::Answer::yes
            << QStringLiteral("(первый из них — «漢»).\nВ файле они станут знаками «?», всего "
                              "знаков «?»: 1.") +
                   question
            << QByteArray("?") << FileEncoding::codePage;
        QTest::newRow("code 0 alone asks nothing")
            << QString::fromUtf16(u"a\0b", 3) << MessageBoxes::Answer::yes << QString()
            << QByteArray("a\0b", 3) << FileEncoding::codePage;
    }
    void textTheCodePageLacksIsSavedOnlyWhenAgreed() {
        QFETCH(QString, text);
        QFETCH(MessageBoxes::Answer, answer);
        QFETCH(QString, named);
        QFETCH(QByteArray, written);
        QFETCH(platform::FileEncoding, encoding);
        const bool saved = answer != MessageBoxes::Answer::no;
        source_->setText(text);
        // An answer is queued just where a question is expected.
        if (!named.isEmpty())
            MessageBoxes::queueAnswerForTests(answer);
        FileDialogs::queueAnswerForTests(inFolder("lossy.txt"));

        text_files::SaveTextAs(*window_, *source_, 1);

        const QStringList asked = MessageBoxes::recordedForTests();
        QCOMPARE(asked.size(), named.isEmpty() ? 0 : 1);
        if (!named.isEmpty())
            QVERIFY2(asked.first().endsWith(named), qPrintable(asked.first()));
        // The file name is queued in every row, yet after No no dialog was requested. The question
        // thus comes before the dialog, and declining spares the user from choosing a name.
        QCOMPARE(FileDialogs::recordedForTests().size(), saved ? 1 : 0);
        QCOMPARE(entriesOf(folder_->path()), saved ? QStringList{"lossy.txt"} : QStringList{});
        QCOMPARE(contentsOf(inFolder("lossy.txt")), saved ? written : QByteArray("<unreadable>"));
        // Choosing UTF-8 changes the pane's own encoding. Agreeing to the loss, or declining,
        // leaves it at the code page.
        QCOMPARE(source_->fileEncoding(), encoding);
    }

    // The question as shown: Нет is the default and Esc's button.
    void theRealQuestionOffersUtf8_data() {
        // A row either names a button to click or gives a key to press; an empty name or 0
        // switches the other off. Empty bytes mean that no file may appear.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("Да") << "Да" << 0 << QByteArray("?");
        QTest::newRow("Сохранить в UTF-8")
            << "Сохранить в UTF-8" << 0 << QByteArray("\xE6\xBC\xA2");
        QTest::newRow("Нет") << "Нет" << 0 << QByteArray();
        QTest::newRow("Enter") << QString() << int(Qt::Key_Return) << QByteArray();
        QTest::newRow("Esc") << QString() << int(Qt::Key_Escape) << QByteArray();
    }
    void theRealQuestionOffersUtf8() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QByteArray, written);
        // Ends the interception set up by init, so that a real message box opens. The file dialog
        // still answers from its queue, which leaves the question as the one window to handle.
        MessageBoxes::resetForTests();
        source_->setText(QStringLiteral("漢"));
        FileDialogs::queueAnswerForTests(inFolder("one.txt"));
        window_->show();
        QStringList offered;
        QString byDefault;
        // Capturing by reference is sound because the save below does not return while the box is
        // open, so the variables outlive the action.
        whenShown<QMessageBox>([&](QMessageBox& question) {
            for (QAbstractButton* each : question.buttons())
                offered.append(each->text());
            byDefault = question.defaultButton()->text();
            // A second pass, so that all the texts are collected before a click closes the box.
            for (QAbstractButton* each : question.buttons()) {
                if (each->text() == button)
                    each->click();
            }
            if (key != 0)
                QTest::keyClick(&question, Qt::Key(key));
        });

        text_files::SaveTextAs(*window_, *source_, 1);

        // The order of buttons in a message box depends on the platform's style, so the texts are
        // sorted before they are compared.
        offered.sort();
        QCOMPARE(offered, (QStringList{"Да", "Нет", "Сохранить в UTF-8"}));
        QCOMPARE(byDefault, QStringLiteral("Нет"));
        QCOMPARE(contentsOf(inFolder("one.txt")),
                 written.isEmpty() ? QByteArray("<unreadable>") : written);
    }

    // The first save is answered with UTF-8 and sets the pane's encoding. The second finds every
    // character representable, so the count of messages stays at one over both saves. The file of
    // the second save is checked because it is the one written without asking.
    void aTextSavedInUtf8AsksNoMoreAndStaysInUtf8() {
        source_->setText(QStringLiteral("漢字"));
        MessageBoxes::queueAnswerForTests(MessageBoxes::Answer::alternative);
        FileDialogs::queueAnswerForTests(inFolder("first.txt"));
        text_files::SaveTextAs(*window_, *source_, 1);
        FileDialogs::queueAnswerForTests(inFolder("second.txt"));

        text_files::SaveTextAs(*window_, *source_, 1);

        QCOMPARE(MessageBoxes::recordedForTests().size(), 1);
        QCOMPARE(contentsOf(inFolder("second.txt")), QStringLiteral("漢字").toUtf8());
    }

    // The boundary of the cipher's question: one character, one unit.
    void theCipherAsksAboutASingleLostCharacter() {
        // No answer is queued, and without an agreement the call has to return false.
        QVERIFY(!text_files::agreesToLoseCharacters(*window_, QStringLiteral("漢"),
                                                    text_files::Passage::cipher));

        const QStringList asked = MessageBoxes::recordedForTests();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("«?»: 1;")), qPrintable(asked.first()));
    }

    void saveThroughTheRealDialog() {
        QVERIFY(QDir(folder_->path()).mkdir("folder"));
        writeBytes(inFolder("folder/notes.txt"), "old");
        // The Tag names a file that does not exist in a folder that does. The dialog is expected
        // to split it, opening in that folder with the bare name in its edit field.
        source_->setTag(inFolder("folder/notes.doc"));
        window_->show();
        QString shownFolder;
        QString shownName;
        QStringList shownFilters;
        bool overwriteAsked = false;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            shownFolder = dialog.directory().absolutePath();
            shownName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            shownFilters = filterTextsShown(dialog);
            // This has to be scheduled before the name is typed: Return opens the dialog's
            // overwrite question, which runs its own event loop, and typeFileNameAndEnter does not
            // come back until that is answered.
            whenShown<QMessageBox>([&](QMessageBox& question) {
                overwriteAsked = true;
                question.button(QMessageBox::Yes)->click();
            });
            typeFileNameAndEnter(dialog, QStringLiteral("notes.txt"));
        });

        text_files::SaveTextAs(*window_, *source_, 1);

        QCOMPARE(shownFolder, inFolder("folder"));
        QCOMPARE(shownName, QStringLiteral("notes.doc"));
        QCOMPARE(shownFilters, QStringList{saveFilter});
        QVERIFY(overwriteAsked);
        QCOMPARE(contentsOf(inFolder("folder/notes.txt")),
                 QByteArray("\xE8\xF1\xF5\xEE\xE4\xED\xFB\xE9"));
        QCOMPARE(source_->Tag(), inFolder("folder/notes.txt"));
    }

    void openThroughTheRealDialogListsEveryFile() {
        // The name has no dot on purpose. Taken literally the pattern *.* would demand one, yet
        // the filter for all files has to list this file.
        writeBytes(inFolder("README"), platform::CodePage::active().encode("без точки"));
        writeBytes(inFolder("other.txt"), "other");
        window_->show();
        QStringList shownFilters;
        // Each flag starts at the value that fails the test, so a dialog that never appeared
        // cannot pass for a success.
        bool listedTextFile = false;
        bool listedUnderTextFilter = true;
        bool listedUnderAllFiles = false;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            shownFilters = filterTextsShown(dialog);
            // The dialog fills its list in the background. Waiting for the text file first gives
            // the next check its meaning: README is missing because of the filter, not because the
            // folder is still being read.
            listedTextFile = QTest::qWaitFor([&] { return listsEnabled(dialog, "other.txt"); });
            listedUnderTextFilter = listsEnabled(dialog, "README");
            auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            // One step down moves the combo box from the first filter, text files, to the second,
            // all files.
            QTest::keyClick(combo, Qt::Key_Down);
            listedUnderAllFiles = QTest::qWaitFor([&] { return listsEnabled(dialog, "README"); });
            typeFileNameAndEnter(dialog, QStringLiteral("README"));
        });

        text_files::OpenTextFile(*window_, *encrypted_, 2);

        QCOMPARE(shownFilters, openFilters);
        QVERIFY(listedTextFile);
        QVERIFY(!listedUnderTextFilter);
        QVERIFY(listedUnderAllFiles);
        verifyPaneUnchanged(*encrypted_, QStringLiteral("без точки"), inFolder("README"));
    }

    // Qt's own widths cut sizes such as "120 bytes" and types such as "plain text document".
    void theRealDialogShowsEveryColumnWhole() {
        writeBytes(inFolder("placement.txt"), QByteArray(120, 'x'));
        window_->show();
        QStringList cut;
        bool listed = false;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            // The widths can settle after the entry's details arrive, so both are measured again
            // at each poll. The result of the wait is not used, because listed and cut keep the
            // last measurement and are checked after the dialog has closed.
            [[maybe_unused]] const bool whole = QTest::qWaitFor([&] {
                listed = sizeListed(*view, QStringLiteral("placement.txt"));
                cut = cutColumns(*view);
                return listed && cut.isEmpty();
            });
            // Reached whether or not the wait succeeded; without it the open call below would
            // never return.
            dialog.reject();
        });

        text_files::OpenTextFile(*window_, *source_, 1);

        QVERIFY(listed);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", ")));
    }

    // In the second row b.txt does not exist yet and is made by the save. The third repeats the
    // first but removes the folder before the last dialog opens.
    void aBareNameStartsInTheFolderLastUsed_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("byOpen");
        QTest::addColumn<bool>("folderRemoved");
        QTest::newRow("after an open") << "used/a.txt" << true << false;
        QTest::newRow("after a save") << "used/b.txt" << false << false;
        QTest::newRow("a folder since removed") << "used/a.txt" << true << true;
    }
    void aBareNameStartsInTheFolderLastUsed() {
        QFETCH(QString, chosen);
        QFETCH(bool, byOpen);
        QFETCH(bool, folderRemoved);
        QVERIFY(QDir(folder_->path()).mkdir("used"));
        QVERIFY(QDir(folder_->path()).mkdir("other"));
        writeBytes(inFolder("used/a.txt"), "a");
        window_->show();
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            // The folder is changed in the dialog and just a bare name is typed, as a user would
            // do who browses there. No Tag is involved in finding it.
            dialog.setDirectory(inFolder("used"));
            typeFileNameAndEnter(dialog, QFileInfo(chosen).fileName());
        });
        if (byOpen)
            text_files::OpenTextFile(*window_, *encrypted_, 2);
        else
            text_files::SaveTextAs(*window_, *encrypted_, 2);
        QCOMPARE(encrypted_->Tag(), inFolder(chosen));
        // A folder only looked into is not the one last used.
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            dialog.setDirectory(inFolder("other"));
            dialog.reject();
        });
        text_files::OpenTextFile(*window_, *encrypted_, 2);
        // Removed after both dialogs, so the program still remembers a folder that is no longer
        // there.
        if (folderRemoved)
            QVERIFY(QDir(inFolder("used")).removeRecursively());
        QString shownFolder;
        QString shownName;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            shownFolder = dialog.directory().absolutePath();
            shownName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            dialog.reject();
        });

        // The other pane is saved here. It has no Tag, so its default name is proposed without a
        // path, and the starting folder has to come from what the encrypted pane last used. The
        // folder is thus shared between the panes.
        text_files::SaveTextAs(*window_, *source_, 1);

        // With the remembered folder gone the dialog starts in the test's own folder, which init
        // made the working folder.
        QCOMPARE(shownFolder, folderRemoved ? folder_->path() : inFolder("used"));
        QCOMPARE(shownName, QStringLiteral("Исходный текст.txt"));
    }
};

TAINOSLOV_TEST_MAIN(TextFilesTest)
#include "test_text_files.moc"
