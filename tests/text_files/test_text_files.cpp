// Opening and saving a pane's text through the file dialogs, byte for byte in the
// code page, and the failures that must leave pane and file as they were.
// It stays one program: every case works on the one window of two panes in a
// fresh working folder that init builds, and the real dialog's cases are few.
#include "forms/file_dialogs.h"
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "forms/text_pane.h"
#include "platform/code_page.h"
#include "platform/whole_file_write.h"
#include "test_hooks.h"
#include "test_main.h"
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
#include <sys/resource.h>

using forms::FileDialogs;
using forms::MessageBoxes;
using forms::TextPane;
using text_files::Failures;

namespace {

const QString saveFilter = QStringLiteral("Текстовый файл (*.txt)");
const QStringList openFilters = {QStringLiteral("Текстовые файлы (*.txt)"),
                                 QStringLiteral("Все файлы (*.*)")};

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What the system says when the path cannot be opened for reading.
QString reasonOpeningFails(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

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
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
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

// Runs the action on the modal window of the type once it is shown.
template <typename Window>
void whenShown(std::function<void(Window&)> action, int triesLeft = 200) {
    QTimer::singleShot(10, [action, triesLeft] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<Window*>(widget);
            if (window != nullptr && window->isVisible()) {
                action(*window);
                return;
            }
        }
        if (triesLeft > 0)
            whenShown<Window>(action, triesLeft - 1);
    });
}

QStringList filterTextsShown(QFileDialog& dialog) {
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QStringList texts;
    for (int index = 0; combo != nullptr && index < combo->count(); ++index)
        texts.append(combo->itemText(index));
    return texts;
}

void typeFileNameAndEnter(QFileDialog& dialog, const QString& name) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Whether the dialog's list offers the name as an entry the user can pick.
bool listsEnabled(QFileDialog& dialog, const QString& name) {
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
    const QAbstractItemView& items = view;
    const QHeaderView* header = view.header();
    QStringList cut;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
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
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<forms::Form> window_;
    TextPane* source_ = nullptr;
    TextPane* encrypted_ = nullptr;

    QString inFolder(const QString& name) const { return folder_->filePath(name); }

    void verifyPaneUnchanged(const TextPane& pane, const QString& text, const QString& tag) {
        QCOMPARE(pane.text(), text);
        QCOMPARE(pane.Tag(), tag);
    }

    void verifyOneMessageNaming(const QString& path) {
        const QStringList texts = MessageBoxes::recordedForTests();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(path), qPrintable(texts.first()));
    }

private slots:
    void initTestCase() {
        qputenv("TAINOSLOV_CODEPAGE", "windows-1251");
        QCOMPARE(platform::CodePage::active().name(), QStringLiteral("windows-1251"));
    }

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

    void cleanup() {
        window_.reset();
        hooks_.reset();
        folder_.reset();
    }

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
        FileDialogs::queueAnswerForTests(std::nullopt);

        text_files::SaveTextAs(*window_, pane, std::int16_t(paneNumber));

        const QList<FileDialogs::Request> requests = FileDialogs::recordedForTests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().kind, FileDialogs::Request::Kind::save);
        QCOMPARE(requests.first().proposedName, proposed);
        QCOMPARE(requests.first().filters, QStringList{saveFilter});
    }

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
        QTest::newRow("cut at the first NUL") << QStringLiteral("notes\u0000.doc") << "notes.txt";
    }
    void savedNameGetsTextEnding() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        FileDialogs::queueAnswerForTests(inFolder(typed));

        text_files::SaveTextAs(*window_, *encrypted_, 2);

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
            text_files::OpenTextFile(*window_, *source_);
        } else {
            FileDialogs::queueAnswerForTests(inFolder("old"));
            MessageBoxes::queueAnswerForTests(true);
            text_files::SaveTextAs(*window_, *source_, 1);
        }
        QCOMPARE(source_->Tag(), inFolder("old.txt"));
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
        window_->setMousePointer(forms::pointerArrowHourglass);
        FileDialogs::queueAnswerForTests(std::nullopt);

        if (save)
            text_files::SaveTextAs(*window_, *source_, 1);
        else
            text_files::OpenTextFile(*window_, *source_);

        QCOMPARE(FileDialogs::recordedForTests().size(), 1);
        verifyPaneUnchanged(*source_, QStringLiteral("исходный"), inFolder("present.txt"));
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerArrowHourglass));
        QCOMPARE(entriesOf(folder_->path()), QStringList{"present.txt"});
        QCOMPARE(contentsOf(inFolder("present.txt")), QByteArray("present"));
        QVERIFY(MessageBoxes::recordedForTests().isEmpty());
    }

    void openFillsOnlyTheGivenPane() {
        writeBytes(inFolder("file.txt"), "from the file");
        source_->setTag(QStringLiteral("/source/tag.txt"));
        FileDialogs::queueAnswerForTests(inFolder("file.txt"));

        text_files::OpenTextFile(*window_, *encrypted_);

        const QList<FileDialogs::Request> requests = FileDialogs::recordedForTests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().kind, FileDialogs::Request::Kind::open);
        QCOMPARE(requests.first().filters, openFilters);
        verifyPaneUnchanged(*encrypted_, QStringLiteral("from the file"), inFolder("file.txt"));
        verifyPaneUnchanged(*source_, QStringLiteral("исходный"),
                            QStringLiteral("/source/tag.txt"));
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerDefault));
    }

    void openedPathIsCutAtItsFirstNulAndGetsNoEnding() {
        writeBytes(inFolder("plain"), "no ending");
        FileDialogs::queueAnswerForTests(inFolder(QStringLiteral("plain\u0000.txt")));

        text_files::OpenTextFile(*window_, *source_);

        verifyPaneUnchanged(*source_, QStringLiteral("no ending"), inFolder("plain"));
    }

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
    void filesHoldThePanesCodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        source_->setText(text);

        QVERIFY(text_files::WriteTextFile(*window_, *source_, inFolder("out.txt")));
        QCOMPARE(contentsOf(inFolder("out.txt")), bytes);
        QVERIFY(text_files::ReadTextFile(*window_, *encrypted_, inFolder("out.txt")));

        verifyPaneUnchanged(*encrypted_, text, inFolder("out.txt"));
        QCOMPARE(source_->Tag(), inFolder("out.txt"));
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerDefault));
    }

    void failedReadKeepsThePane_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tooLong");
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("missing folder") << "missing/file.txt" << false;
        QTest::newRow("one character too many") << "long.txt" << true;
    }
    void failedReadKeepsThePane() {
        QFETCH(QString, name);
        QFETCH(bool, tooLong);
        QVERIFY(QDir(folder_->path()).mkdir("folder"));
        writeBytes(inFolder("long.txt"), QByteArray(TextPane::maxLength + 1, 'x'));
        encrypted_->setTag(QStringLiteral("/before.txt"));
        const QString reason =
            tooLong ? QStringLiteral("65500") : reasonOpeningFails(inFolder(name));

        QVERIFY(!text_files::ReadTextFile(*window_, *encrypted_, inFolder(name)));

        verifyPaneUnchanged(*encrypted_, QStringLiteral("шифрованный"),
                            QStringLiteral("/before.txt"));
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerDefault));
        verifyOneMessageNaming(inFolder(name));
        QVERIFY2(MessageBoxes::recordedForTests().first().contains(reason), qPrintable(reason));
    }

    void fullPaneOpens() {
        writeBytes(inFolder("full.txt"), QByteArray(TextPane::maxLength, 'x'));

        QVERIFY(text_files::ReadTextFile(*window_, *source_, inFolder("full.txt")));

        QCOMPARE(source_->textLength(), TextPane::maxLength);
    }

    void silentReadShowsNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("missing file") << "missing.txt";
        QTest::newRow("too long") << "long.txt";
    }
    void silentReadShowsNothing() {
        QFETCH(QString, name);
        QVERIFY(QDir(folder_->path()).mkdir("folder"));
        writeBytes(inFolder("long.txt"), QByteArray(TextPane::maxLength + 1, 'x'));

        QVERIFY(!text_files::ReadTextFile(*window_, *source_, inFolder(name), Failures::silent));

        verifyPaneUnchanged(*source_, QStringLiteral("исходный"), QString());
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerDefault));
        QVERIFY(MessageBoxes::recordedForTests().isEmpty());
    }

    void failedWriteKeepsTheOldFile_data() {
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
            std::unique_ptr<FileSizeLimit> limit;
            if (sizeLimit >= 0)
                limit = std::make_unique<FileSizeLimit>(rlim_t(sizeLimit));
            if (commitFails)
                platform::queueCommitFailureForTests();
            written = text_files::WriteTextFile(*window_, *source_, inFolder(name));
        }

        QVERIFY(!written);
        QCOMPARE(entriesOf(folder_->path()), (QStringList{"folder", "old.txt"}));
        QCOMPARE(contentsOf(inFolder("old.txt")), QByteArray("the old text, whole"));
        QVERIFY(entriesOf(inFolder("folder")).isEmpty());
        QCOMPARE(source_->Tag(), QStringLiteral("/before.txt"));
        QCOMPARE(window_->mousePointer(), std::int16_t(forms::pointerDefault));
        verifyOneMessageNaming(inFolder(name));
    }

    void replacingAFileTheDialogDidNotAskAbout_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Да replaces it") << "old" << true << true << true;
        QTest::newRow("Нет keeps it") << "old" << true << false << false;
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
        QCOMPARE(source_->Tag(), replaced ? inFolder("old.txt") : QString());
    }

    // The file keeps code 0; each unit the code page lacks becomes a '?' of its own.
    void textTheCodePageLacksIsSavedOnlyWhenAgreed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QByteArray>("written");
        const QString lossy = QString::fromUtf16(u"a\0漢😀b", 6);
        const QString named = QStringLiteral("(первый из них — «漢»).\nВ файле они станут знаками "
                                             "«?», всего знаков «?»: 3.\n\nСохранить всё равно?");
        QTest::newRow("Да") << lossy << true << named << QByteArray("a\0???b", 6);
        QTest::newRow("Нет") << lossy << false << named << QByteArray();
        QTest::newRow("code 0 alone asks nothing")
            << QString::fromUtf16(u"a\0b", 3) << true << QString() << QByteArray("a\0b", 3);
    }
    void textTheCodePageLacksIsSavedOnlyWhenAgreed() {
        QFETCH(QString, text);
        QFETCH(bool, yes);
        QFETCH(QString, named);
        QFETCH(QByteArray, written);
        source_->setText(text);
        if (!named.isEmpty())
            MessageBoxes::queueAnswerForTests(yes);
        FileDialogs::queueAnswerForTests(inFolder("lossy.txt"));

        text_files::SaveTextAs(*window_, *source_, 1);

        const QStringList asked = MessageBoxes::recordedForTests();
        QCOMPARE(asked.size(), named.isEmpty() ? 0 : 1);
        if (!named.isEmpty())
            QVERIFY2(asked.first().endsWith(named), qPrintable(asked.first()));
        QCOMPARE(FileDialogs::recordedForTests().size(), yes ? 1 : 0);
        QCOMPARE(entriesOf(folder_->path()), yes ? QStringList{"lossy.txt"} : QStringList{});
        if (yes)
            QCOMPARE(contentsOf(inFolder("lossy.txt")), written);
    }

    void saveThroughTheRealDialog() {
        QVERIFY(QDir(folder_->path()).mkdir("folder"));
        writeBytes(inFolder("folder/notes.txt"), "old");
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
        writeBytes(inFolder("README"), platform::CodePage::active().encode("без точки"));
        writeBytes(inFolder("other.txt"), "other");
        window_->show();
        QStringList shownFilters;
        bool listedTextFile = false;
        bool listedUnderTextFilter = true;
        bool listedUnderAllFiles = false;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            shownFilters = filterTextsShown(dialog);
            listedTextFile = QTest::qWaitFor([&] { return listsEnabled(dialog, "other.txt"); });
            listedUnderTextFilter = listsEnabled(dialog, "README");
            auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QTest::keyClick(combo, Qt::Key_Down);
            listedUnderAllFiles = QTest::qWaitFor([&] { return listsEnabled(dialog, "README"); });
            typeFileNameAndEnter(dialog, QStringLiteral("README"));
        });

        text_files::OpenTextFile(*window_, *encrypted_);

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
            [[maybe_unused]] const bool whole = QTest::qWaitFor([&] {
                listed = sizeListed(*view, QStringLiteral("placement.txt"));
                cut = cutColumns(*view);
                return listed && cut.isEmpty();
            });
            dialog.reject();
        });

        text_files::OpenTextFile(*window_, *source_);

        QVERIFY(listed);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", ")));
    }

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
            dialog.setDirectory(inFolder("used"));
            typeFileNameAndEnter(dialog, QFileInfo(chosen).fileName());
        });
        if (byOpen)
            text_files::OpenTextFile(*window_, *encrypted_);
        else
            text_files::SaveTextAs(*window_, *encrypted_, 2);
        QCOMPARE(encrypted_->Tag(), inFolder(chosen));
        // A folder only looked into is not the one last used.
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            dialog.setDirectory(inFolder("other"));
            dialog.reject();
        });
        text_files::OpenTextFile(*window_, *encrypted_);
        if (folderRemoved)
            QVERIFY(QDir(inFolder("used")).removeRecursively());
        QString shownFolder;
        QString shownName;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            shownFolder = dialog.directory().absolutePath();
            shownName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            dialog.reject();
        });

        text_files::SaveTextAs(*window_, *source_, 1);

        QCOMPARE(shownFolder, folderRemoved ? folder_->path() : inFolder("used"));
        QCOMPARE(shownName, QStringLiteral("Исходный текст.txt"));
    }
};

TAINOSLOV_TEST_MAIN(TextFilesTest)
#include "test_text_files.moc"
