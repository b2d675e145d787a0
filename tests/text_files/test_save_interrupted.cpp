// A save killed partway: the file being replaced stays whole, a new file does not
// appear half written, and the next save of the same path still succeeds.
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "pane/text_pane.h"
#include "test_hooks.h"
#include "test_main.h"
#include "text_files/text_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>

namespace {

const QByteArray oldText = "the old text, whole";

// An unreadable path gives a marker text instead of an empty array, so a missing file never
// compares equal to an empty one.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// The sizes of the regular files a process holds open, named or not: the file
// being written may have no name until it is complete.
QList<qint64> openFileSizesOf(qint64 processId) {
    // The entries are links to whatever is open. QDir::System keeps those whose target cannot be
    // found by name, and stat follows the descriptor itself, so a file without a name still
    // reports its size. Pipes and sockets drop out at S_ISREG.
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(processId);
    QList<qint64> sizes;
    for (const QString& descriptor :
         QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat status {};
        if (::stat(QFile::encodeName(descriptors + u'/' + descriptor).constData(), &status) == 0 &&
            S_ISREG(status.st_mode)) {
            sizes.append(status.st_size);
        }
    }
    return sizes;
}

// Kills the writer on every way out of the test.
class Writer {
public:
    Writer(const QString& path, qint64 bytesWritten) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(PANE_WRITER_HELPER), {path, QString::number(bytesWritten)});
    }
    // The wait reaps the child before the QProcess member is destroyed. After a test that has
    // already killed the writer, both calls have nothing left to do.
    ~Writer() {
        process_.kill();
        process_.waitForFinished();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    QProcess* operator->() { return &process_; }

private:
    QProcess process_;
};

} // namespace

class SaveInterruptedTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    // The helper inherits this environment, so both processes encode alike. The pane's Cyrillic
    // letters take one byte each there, which is why a byte count can be given as a number of
    // characters.
    void initTestCase() { qputenv("TAINOSLOV_CODEPAGE", "windows-1251"); }
    void init() { hooks_.emplace(); }
    void cleanup() { hooks_.reset(); }

    // With a full pane of 65,500 bytes the rows stop the writer at 0, 32,750 and 65,499 bytes. The
    // last leaves a single byte unwritten, the closest a cut file comes to a complete one.
    void killedWriterLeavesNoHalfFile_data() {
        QTest::addColumn<qint64>("bytesWritten");
        QTest::addColumn<bool>("replacing");
        QTest::newRow("replacing, before the first byte") << qint64(0) << true;
        QTest::newRow("replacing, half way") << qint64(pane::TextPane::maxLength / 2) << true;
        QTest::newRow("replacing, one byte short") << qint64(pane::TextPane::maxLength - 1) << true;
        QTest::newRow("new file, half way") << qint64(pane::TextPane::maxLength / 2) << false;
    }
    void killedWriterLeavesNoHalfFile() {
        QFETCH(qint64, bytesWritten);
        QFETCH(bool, replacing);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("notes.txt"));
        if (replacing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write(oldText), oldText.size());
        }

        Writer writer(path, bytesWritten);
        // Reading "stopped" first makes sure that the writer is inside its write and pausing, not
        // still starting up.
        QVERIFY(writer->waitForReadyRead(30000));
        QCOMPARE(writer->readLine(), QByteArray("stopped\n"));
        // This has to precede the kill, because the process's entries under /proc go away with it.
        // It proves that exactly the requested part had reached a file.
        QVERIFY2(openFileSizesOf(writer->processId()).contains(bytesWritten),
                 "the writer stopped somewhere else than where it was told to");
        writer->kill();
        QVERIFY(writer->waitForFinished(30000));
        // A writer that had finished by itself would report a normal exit, and the checks below
        // would then say nothing about an interruption.
        QCOMPARE(writer->exitStatus(), QProcess::CrashExit);

        if (replacing)
            QCOMPARE(contentsOf(path), oldText);
        else
            QVERIFY(!QFileInfo::exists(path));

        // The second save runs in this process on the same path, with whatever the killed writer
        // left behind still in the folder. Its ten characters must arrive as ten bytes.
        forms::Form window;
        pane::TextPane pane(&window);
        pane.setText(QStringLiteral("после сбоя"));
        QVERIFY(text_files::WriteTextFile(window, pane, path));
        QCOMPARE(contentsOf(path), QByteArray("\xEF\xEE\xF1\xEB\xE5 \xF1\xE1\xEE\xFF"));
        QVERIFY(forms::MessageBoxes::recordedForTests().isEmpty());
    }
};

TAINOSLOV_TEST_MAIN(SaveInterruptedTest)
#include "test_save_interrupted.moc"
