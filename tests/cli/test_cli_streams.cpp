// tainoslov-cli's inputs and outputs as scripts meet them: special files as
// outputs, written and never replaced; inputs of any length in bounded memory;
// no cipher on a terminal; code 0 refused before any byte goes out; the option
// spellings of scripts.
#include "cipher/apply_cipher_to_codes.h"
#include "cli/text_input.h"
#include "cli_runs.h"
#include "core_test_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <utility>

using namespace cli_runs;

namespace {

constexpr qint64 mib = 1024 * 1024;
// Runs that are given no key are expected to cipher with this one, so expectations built from it
// hold only while it equals the program's own default key.
const QString defaultKey = QStringLiteral("47rrKK26$$");

// Whatever a reader of a FIFO or a listening socket receives until the writer
// closes it; a writer that never came is stood in for, so the reader ends.
class Receiver {
public:
    enum class Kind { fifo, socket };

    // The special file is made here, on the caller's thread, and only the blocking wait for a
    // writer moves to the reader thread. The path therefore exists when the constructor returns,
    // and the test can stat it at once. A failed check returns before the thread starts, which
    // finish() recognises.
    Receiver(Kind kind, const QString& path) : kind_(kind), path_(QFile::encodeName(path)) {
        if (kind == Kind::fifo) {
            QCOMPARE(::mkfifo(path_.constData(), 0600), 0);
            // Opening a FIFO for reading blocks until someone opens it for writing, so doing it on
            // the caller's thread would stop the test before it could start the program.
            reader_ = std::thread([this] { receive(::open(path_.constData(), O_RDONLY)); });
            return;
        }
        listening_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QCOMPARE(
            ::bind(listening_, reinterpret_cast<const sockaddr*>(&address()), sizeof(sockaddr_un)),
            0);
        // From here on the kernel queues a connection even if the reader thread has not reached
        // accept yet, so the program cannot come too early.
        QCOMPARE(::listen(listening_, 1), 0);
        reader_ = std::thread([this] { receive(::accept(listening_, nullptr, nullptr)); });
    }
    // A std::thread destroyed while joinable ends the whole process, so an early return from a
    // failed check must still pass through finish().
    ~Receiver() { finish(); }

    // Ends the wait, joins the reader and hands over what arrived. The bytes need no lock because
    // they are read after the join; a second call, such as the destructor's, finds no joinable
    // thread and returns the stored bytes again.
    QByteArray finish() {
        if (!reader_.joinable())
            return received_;
        // Opening the write end and closing it at once lets a reader still waiting in open go on
        // to the end of its input. O_NONBLOCK keeps this call from waiting itself: with no reader
        // left the open fails instead.
        if (kind_ == Kind::fifo) {
            ::close(::open(path_.constData(), O_WRONLY | O_NONBLOCK));
        } else if (!accepted_) {
            const int standIn = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::connect(standIn, reinterpret_cast<const sockaddr*>(&address()), sizeof(sockaddr_un));
            ::close(standIn);
        }
        reader_.join();
        // A FIFO receiver has no listening socket and keeps the -1 here.
        if (listening_ >= 0)
            ::close(listening_);
        return received_;
    }

private:
    // Fills the member in place and returns a reference, because bind and connect need the address
    // of an object that outlives the expression.
    const sockaddr_un& address() {
        address_.sun_family = AF_UNIX;
        // The length is not checked here: the encoded path must be shorter than sun_path. The
        // zeroed member then supplies the closing NUL.
        std::memcpy(address_.sun_path, path_.constData(), std::size_t(path_.size()));
        return address_;
    }

    // The descriptor is the result of open or accept, evaluated before the call, so accepted_
    // turns true only after the blocking wait is over. A failed open or accept passes -1, the
    // first read fails, and nothing is received.
    void receive(int descriptor) {
        accepted_ = true;
        char buffer[65536];
        // A read of 0 means that the last writer has closed, a negative one an error; both end the
        // loop, and what came before is kept.
        for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;)
            received_.append(buffer, got);
        ::close(descriptor);
    }

    Kind kind_;
    QByteArray path_;
    sockaddr_un address_{};
    int listening_ = -1;
    // Written by the reader thread and read by finish() before the join, hence atomic; received_
    // is touched by the caller only after the join and needs no such care.
    std::atomic<bool> accepted_ = false;
    QByteArray received_;
    std::thread reader_;
};

// Feeds a FIFO with the text, or with 'x' for ever when endless, until its
// reader is gone.
class Feeder {
public:
    // The thread holds this object's address and reads its members, so a Feeder must stay where it
    // was built; std::optional::emplace respects that by building it in place.
    Feeder(const QString& path, QByteArray text, bool endless)
        : path_(QFile::encodeName(path)), text_(std::move(text)) {
        QCOMPARE(::mkfifo(path_.constData(), 0600), 0);
        writer_ = std::thread([this, endless] {
            // Blocks until the program opens the FIFO for reading, or until the destructor stands
            // in for it.
            const int descriptor = ::open(path_.constData(), O_WRONLY);
            const QByteArray endlessBlock(mib, 'x');
            // A reference, so that a text of many megabytes is not duplicated; the endless block
            // is one MiB however much is sent in the end.
            const QByteArray& block = endless ? endlessBlock : text_;
            // A finite text goes out once and the FIFO is closed, which the reader sees as the end
            // of input. An endless one repeats until a write fails.
            do {
                if (!writeBlock(descriptor, block))
                    break;
            } while (endless);
            ::close(descriptor);
        });
    }
    // A reader that never came is stood in for, so the writer ends.
    ~Feeder() {
        ::close(::open(path_.constData(), O_RDONLY | O_NONBLOCK));
        // The read end opened and closed above releases a writer still waiting in open, and its
        // next write fails once no reader is left. Without that the join would wait for ever.
        writer_.join();
    }

private:
    // Returns whether the whole block went out; false tells the feeding loop that the reader is
    // gone.
    static bool writeBlock(int descriptor, const QByteArray& bytes) {
        // A write may take fewer bytes than offered, so the loop goes on from the first byte not
        // yet taken.
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t step = ::write(descriptor, bytes.constData() + written,
                                         std::size_t(bytes.size() - written));
            // With SIGPIPE ignored, as initTestCase arranges, a vanished reader shows up here as
            // -1; with the default action the signal would end the test program.
            if (step <= 0)
                return false;
            written += step;
        }
        return true;
    }

    QByteArray path_;
    QByteArray text_;
    std::thread writer_;
};

// What the process has mapped now.
qint64 addressSpaceOf(pid_t process) {
    // A process that is already gone has no status file; the answer is then 0, as it is when no
    // VmSize line is found.
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The kernel reports size 0 for files under /proc, so the loop goes by the first empty line
    // read and not by the file's size.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        // For "VmSize:   5120 kB" the label's 7 characters go, then the blanks, then the 3
        // characters of " kB", which leaves 5120; times 1024 that is 5242880 bytes.
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().chopped(3).trimmed().toLongLong() * 1024;
    }
    return 0;
}

// Whether the process holds a file open in folder that has no name there.
bool holdsAnUnnamedFileIn(pid_t process, const QString& folder) {
    // Looks at the first 64 descriptor numbers, so a file the program held under a higher number
    // would go unnoticed.
    for (int descriptor = 0; descriptor < 64; ++descriptor) {
        const QByteArray link =
            QFile::encodeName(QStringLiteral("/proc/%1/fd/%2").arg(process).arg(descriptor));
        char target[4096] = {};
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        // readlink gives -1 for a number that is not open; it is turned into length 0, and the
        // empty name matches nothing.
        const QString name = QFile::decodeName(QByteArray(target, std::max<ssize_t>(length, 0)));
        // Linux adds " (deleted)" to the link of an open file that has no name. The slash after
        // the folder keeps a neighbour such as "results2" from matching "results".
        if (name.startsWith(folder + u'/') && name.endsWith(QLatin1String(" (deleted)")))
            return true;
    }
    return false;
}

// What the program writes to its standard output when that is a socket, which
// cannot be opened again by its name /dev/stdout; -1 as the status when it
// did not end by itself.
std::pair<int, QByteArray> runWithASocketAsStandardOutput(const QStringList& arguments) {
    int sockets[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
        return {-1, {}};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    pid_t child = 0;
    // The parent's copy of sockets[1] is closed right after the spawn: while it stayed open, the
    // read below would never see the end of the output.
    const int spawned = spawnProgram(child, arguments, actions);
    ::close(sockets[1]);
    QByteArray received;
    char buffer[65536];
    // The output is drained before the child is waited for; a child blocked on a full socket
    // buffer would otherwise never end. When the spawn failed nothing is read at all.
    for (ssize_t got; spawned == 0 && (got = ::read(sockets[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, got);
    ::close(sockets[0]);
    int status = 0;
    // A child ended by a signal has no exit status, so WIFEXITED keeps it apart from one that
    // returned a number.
    const bool ended = spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status);
    return {ended ? WEXITSTATUS(status) : -1, received};
}

// Every code from 1 to 255 over and over, length bytes.
QByteArray longText(qint64 length) {
    // Whole rounds of the codes are appended and the last is cut to fit: length 300 takes 255
    // codes and then the first 45. No code is 0, so a test that needs one plants it itself.
    QByteArray text;
    text.reserve(length);
    while (text.size() < length)
        text.append(everyCode().left(length - text.size()));
    return text;
}

enum class Special { nullDevice, fullDevice, fifo, socket, standardOutput };
enum class LongInput { regularFile, pipe, endlessPipe };

} // namespace

// The macro specialises a Qt template in the global namespace, so it cannot move into the unnamed
// namespace above. The types are declared so that data columns can carry them.
Q_DECLARE_METATYPE(Special)
Q_DECLARE_METATYPE(LongInput)
Q_DECLARE_METATYPE(TerminalOutput)

class CliStreamsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Set once for this process and inherited by the programs it starts, so the results do not
        // hang on the code page of the machine's own locale.
        QVERIFY(qputenv("TAINOSLOV_CODEPAGE", "windows-1251"));
        // A reader that went away shows as a failed write, never as a signal.
        std::signal(SIGPIPE, SIG_IGN);
    }

    // Runs before each data row as well, so each row begins with an empty folder of its own, and
    // settings, data and temporary files of the runs stay inside it.
    void init() {
        folders_.emplace();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        // TMPDIR must name a folder that exists. It is kept apart from the results, so that a test
        // can look for leftover temporary files by asking whether it is empty.
        QVERIFY(QDir().mkpath(path("tmp")));
        qputenv("TMPDIR", QFile::encodeName(path("tmp")));
        writeFile(path("plain.txt"), everyCode());
    }

    // The environment belongs to the whole process: a spool limit set by one test, even one that
    // stopped at a failed check, would otherwise govern the next.
    void cleanup() {
        qunsetenv("TMPDIR");
        qunsetenv("TAINOSLOV_SPOOL_LIMIT");
        folders_.reset();
    }

    void outputsThatAreNotFilesAreWrittenNeverReplaced_data() {
        QTest::addColumn<Special>("special");
        QTest::addColumn<bool>("force");
        for (const bool force : {false, true}) {
            const char* with = force ? "with --force" : "without --force";
            QTest::addRow("character device, %s", with) << Special::nullDevice << force;
            QTest::addRow("full character device, %s", with) << Special::fullDevice << force;
            QTest::addRow("FIFO, %s", with) << Special::fifo << force;
            QTest::addRow("socket, %s", with) << Special::socket << force;
            QTest::addRow("/dev/stdout as a pipe, %s", with) << Special::standardOutput << force;
        }
    }

    // Each keeps its kind and, where someone reads it, delivers the cipher.
    void outputsThatAreNotFilesAreWrittenNeverReplaced() {
        QFETCH(Special, special);
        QFETCH(bool, force);
        const QString output =
            special == Special::standardOutput ? QStringLiteral("/dev/stdout") : path("special");
        // Declared before the checks, so that a check that fails and returns still destroys the
        // receiver and joins its thread.
        std::optional<Receiver> receiver;
        if (special == Special::nullDevice || special == Special::fullDevice) {
            // On Linux the character device 1:3 is the null device and 1:7 the full one, whose
            // writes fail with ENOSPC. The nodes are made in the test's own folder, so the
            // system's are not at stake; making them takes the right to create devices.
            QCOMPARE(::mknod(QFile::encodeName(output).constData(), S_IFCHR | 0666,
                             makedev(1, special == Special::nullDevice ? 3 : 7)),
                     0);
        }
        if (special == Special::fifo)
            receiver.emplace(Receiver::Kind::fifo, output);
        if (special == Special::socket)
            receiver.emplace(Receiver::Kind::socket, output);
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(output).constData(), &before), 0);

        QStringList arguments{"encrypt", path("plain.txt"), "--output", output};
        if (force)
            arguments << "--force";
        const Run run = runProgram(arguments);
        // The program has ended here, so finish() can wait for the reader and return the complete
        // text. For /dev/stdout the bytes come from the pipe on which runProgram collects the
        // output.
        const QByteArray received = receiver ? receiver->finish() : run.output;

        const QByteArray cipher = cipheredBytes(everyCode(), defaultKey);
        if (special == Special::fullDevice) {
            // The write error must reach both the status and the user, in the system's own words
            // for a full device.
            QCOMPARE(run.status, cli::exitSomeFailed);
            QVERIFY2(run.errors.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                     qPrintable(run.errors));
        } else {
            QCOMPARE(run.errors, QString());
            QCOMPARE(run.status, cli::exitDone);
        }
        // The two devices give nothing back to compare, so their rows rest on status, messages and
        // the checks below.
        if (special == Special::fifo || special == Special::socket ||
            special == Special::standardOutput) {
            QCOMPARE(received, cipher);
        }
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(output).constData(), &after), 0);
        // A file written anew and renamed over the old one could be of the same kind but would
        // have another inode number; both together show that the output was written in place.
        QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        QCOMPARE(after.st_ino, before.st_ino);
        // plain.txt and the special file make 2, plain.txt alone makes 1 when the output is
        // /dev/stdout. QDir::System is needed to list devices, FIFOs and sockets, and QDir::Hidden
        // to catch a leftover with a leading dot; folders are not counted.
        QCOMPARE(QDir(folders_->path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
                 special == Special::standardOutput ? 1 : 2);
    }

    void standardOutputAsASocketIsWrittenWhereItGoes() {
        const auto [status, received] =
            runWithASocketAsStandardOutput({"encrypt", path("plain.txt"), "-o", "/dev/stdout"});
        QCOMPARE(status, cli::exitDone);
        QCOMPARE(received, cipheredBytes(everyCode(), defaultKey));
    }

    // The input is a regular file and not a pipe, and still the bad value must be reported and
    // nothing written.
    void aSpoolLimitThatIsNoNumberIsWrongUsage() {
        qputenv("TAINOSLOV_SPOOL_LIMIT", "lots");
        const Run run = runProgram({"encrypt", path("plain.txt")});
        QCOMPARE(run.status, cli::exitWrongUsage);
        QVERIFY2(run.errors.contains(QStringLiteral("TAINOSLOV_SPOOL_LIMIT=lots")),
                 qPrintable(run.errors));
        QCOMPARE(run.output, QByteArray());
    }

    void aFolderIsNoOutput_data() {
        QTest::addColumn<bool>("force");
        QTest::newRow("without --force") << false;
        QTest::newRow("with --force") << true;
    }

    // --force allows a file to be overwritten, but here it must change nothing: both runs fail
    // with the same message with and without it.
    void aFolderIsNoOutput() {
        QFETCH(bool, force);
        QVERIFY(QDir().mkpath(path("folder")));
        writeFile(path("file"), "old");
        const QStringList forced = force ? QStringList{"--force"} : QStringList{};

        const Run intoAFolder =
            runCli(QStringList{"encrypt", path("plain.txt"), "--output", path("folder")} + forced);
        QCOMPARE(intoAFolder.status, cli::exitSomeFailed);
        QVERIFY2(intoAFolder.errors.contains(
                     QStringLiteral("«%1» — это папка; для результата нужно имя файла")
                         .arg(path("folder"))),
                 qPrintable(intoAFolder.errors));
        // Neither a result nor a half-written file may have been put into the folder.
        QVERIFY(QDir(path("folder")).isEmpty());

        // The opposite mix-up: a file stands where --output-dir expects a folder, and must keep
        // its contents.
        const Run folderIsAFile = runCli(
            QStringList{"encrypt", "--output-dir", path("file"), path("plain.txt")} + forced);
        QCOMPARE(folderIsAFile.status, cli::exitSomeFailed);
        QVERIFY2(folderIsAFile.errors.contains(
                     QStringLiteral("«%1» для --output-dir — не папка, а файл").arg(path("file"))),
                 qPrintable(folderIsAFile.errors));
        QCOMPARE(contentsOf(path("file")), QByteArray("old"));
    }

    void anEndedRunLeavesNoOutput_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        // SIGKILL cannot be caught, so no handler of the program can tidy up in this row; the
        // unfinished output must need no tidying.
        QTest::newRow("SIGKILL") << SIGKILL;
    }

    // The output is open, and its input still coming, when the run is ended.
    void anEndedRunLeavesNoOutput() {
        QFETCH(int, signal);
        QVERIFY(QDir().mkpath(path("results")));
        writeFile(path("results/out.txt"), "old");
        // The endless input keeps the run from finishing by itself. Being declared before the
        // process it is destroyed after it, so the process is gone when the writer is joined.
        const Feeder feeder(path("input"), {}, true);
        QProcess program;
        program.start(QStringLiteral(TAINOSLOV_CLI),
                      {"encrypt", "--force", path("input"), "-o", path("results/out.txt")});
        QVERIFY(program.waitForStarted());
        const auto child = pid_t(program.processId());
        // Signalling before the output is open would prove nothing, so the test waits until the
        // nameless file appears among the program's descriptors.
        QTRY_VERIFY_WITH_TIMEOUT(holdsAnUnnamedFileIn(child, path("results")), 30000);
        QCOMPARE(::kill(child, signal), 0);
        QVERIFY(program.waitForFinished());

        // QProcess reports CrashExit for a program ended by a signal; one that caught the signal
        // and returned a status would give NormalExit.
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QDir(path("results")).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"out.txt"});
        QCOMPARE(contentsOf(path("results/out.txt")), QByteArray("old"));
    }

    void codeZeroIsRefusedBeforeAnyOutput_data() {
        QTest::addColumn<bool>("fromAPipe");
        QTest::addColumn<bool>("toAFile");
        QTest::newRow("file to file") << false << true;
        QTest::newRow("file to standard output") << false << false;
        QTest::newRow("pipe to file") << true << true;
        QTest::newRow("pipe to standard output") << true << false;
    }

    // The code 0 lies past the first block, so a block already ciphered could
    // have gone out.
    void codeZeroIsRefusedBeforeAnyOutput() {
        QFETCH(bool, fromAPipe);
        QFETCH(bool, toAFile);
        // Places in the message count from 1: the zero sits at index blockSize + 4, the fifth byte
        // of the second block, and is reported as blockSize + 5.
        const qint64 place = cli::blockSize + 5;
        QByteArray text = longText(place + 100);
        text[place - 1] = '\0';
        writeFile(path("input.txt"), text);
        QStringList arguments{"encrypt"};
        // Without an input name the program reads its standard input, and without -o it writes to
        // its standard output.
        if (!fromAPipe)
            arguments << path("input.txt");
        if (toAFile)
            arguments << "-o" << path("out.txt");

        const Run run = runProgram(arguments, fromAPipe ? text : QByteArray());
        QCOMPARE(run.status, cli::exitSomeFailed);
        QVERIFY2(run.errors.contains(QStringLiteral("знак с кодом 0 на месте %1").arg(place)),
                 qPrintable(run.errors));
        QCOMPARE(run.output, QByteArray());
        // input.txt is written in the pipe rows too, so one list fits all four rows; an out.txt,
        // even an empty one, would show here.
        QCOMPARE(QDir(folders_->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"input.txt", "plain.txt"}));
        // What a piped input left in the temporary folder must be gone after a refusal too.
        QVERIFY(QDir(path("tmp")).isEmpty());
    }

    void memoryStaysBoundedWhateverTheInputsLength_data() {
        QTest::addColumn<LongInput>("input");
        QTest::newRow("regular file") << LongInput::regularFile;
        QTest::newRow("pipe") << LongInput::pipe;
        QTest::newRow("endless pipe past the limit") << LongInput::endlessPipe;
    }

    // The child may map 32 MiB more than it holds while asking for the key: a
    // third of the text it ciphers, or of what an endless input gives before
    // the limit ends the run.
    void memoryStaysBoundedWhateverTheInputsLength() {
        QFETCH(LongInput, input);
        const QByteArray text = longText(96 * mib);
        std::optional<Feeder> feeder;
        if (input == LongInput::regularFile)
            writeFile(path("input"), text);
        else
            feeder.emplace(path("input"), text, input == LongInput::endlessPipe);
        // 64 MiB is less than any endless input reaches, so here the limit ends the run and not
        // the end of the text.
        if (input == LongInput::endlessPipe)
            qputenv("TAINOSLOV_SPOOL_LIMIT", QByteArray::number(64 * mib));
        TerminalSetup setup{"k\n", TerminalOutput::none, [](pid_t child) {
                                // RLIMIT_AS counts mapped address space, which includes the
                                // program's libraries; the allowance is therefore added to what
                                // the child has mapped already and not given as a fixed total.
                                const auto most = rlim_t(addressSpaceOf(child) + 32 * mib);
                                // Soft and hard limit are the same, so an unprivileged child
                                // cannot raise its limit again.
                                const rlimit limit{most, most};
                                QCOMPARE(::prlimit(child, RLIMIT_AS, &limit, nullptr), 0);
                            }};

        // The key comes from the terminal as "k" and a line feed; the expectation below ciphers
        // with "k" alone, so the line feed must not count as part of the key.
        const TerminalRun run = runOnATerminal(
            {"encrypt", "--key-file", "-", path("input"), "-o", path("out.txt")}, setup);
        feeder.reset();
        if (input == LongInput::endlessPipe) {
            QCOMPARE(run.status, cli::exitSomeFailed);
            // The limit is named in bytes: 64 MiB reads as 67108864.
            QVERIFY2(run.shown.contains(QStringLiteral("длиннее %1 байт").arg(64 * mib).toUtf8()),
                     run.shown.constData());
            QVERIFY(!QFileInfo::exists(path("out.txt")));
        } else {
            QVERIFY2(run.status == cli::exitDone, run.shown.constData());
            // Compared inside QVERIFY, so a mismatch is reported without printing texts of 96 MiB.
            QVERIFY(contentsOf(path("out.txt")) == cipher::applyCipherToCodes(text, "k"));
        }
        QVERIFY(QDir(path("tmp")).isEmpty());
    }

    // Its size says 0, its text is longer.
    void aKernelFileIsReadToItsEnd() {
        const Run run = runProgram({"encrypt", "/proc/version"});
        QCOMPARE(run.status, cli::exitDone);
        // Two empty texts would compare equal below, so the output must first be shown to hold
        // something.
        QVERIFY(!run.output.isEmpty());
        QCOMPARE(run.output, cipheredBytes(contentsOf("/proc/version"), defaultKey));
    }

    void noCipherOntoATerminalUnlessForced_data() {
        QTest::addColumn<TerminalOutput>("output");
        QTest::addColumn<bool>("force");
        for (const bool force : {false, true}) {
            const char* with = force ? "with --force" : "without --force";
            QTest::addRow("standard output, %s", with) << TerminalOutput::standardOutput << force;
            QTest::addRow("named by its path, %s", with) << TerminalOutput::namedByItsPath << force;
        }
    }

    void noCipherOntoATerminalUnlessForced() {
        QFETCH(TerminalOutput, output);
        QFETCH(bool, force);
        writeFile(path("letters.txt"), QByteArray(300, 'a'));
        QStringList arguments{"encrypt", path("letters.txt")};
        if (force)
            arguments << "--force";

        const TerminalRun run = runOnATerminal(arguments, {{}, output, {}});
        const QByteArray reason = QStringLiteral("терминал: шифр на экран не выводится").toUtf8();
        if (force) {
            QCOMPARE(run.status, cli::exitDone);
            QVERIFY2(!run.shown.contains(reason), run.shown.constData());
            // A terminal may turn a line feed into CR LF, so the cipher is not compared byte for
            // byte; at least the 300 bytes of the input's length must have come.
            QVERIFY2(run.shown.size() >= 300, run.shown.constData());
        } else {
            QCOMPARE(run.status, cli::exitSomeFailed);
            QVERIFY2(run.shown.contains(reason) && run.shown.contains("--force"),
                     run.shown.constData());
            // Output that had begun before the refusal would start with these 20 bytes.
            QVERIFY2(!run.shown.contains(cipheredBytes(QByteArray(300, 'a'), defaultKey).left(20)),
                     run.shown.constData());
        }
    }

    void optionsAsScriptsSpellThem_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("written");
        // Only the first = separates option and value; the rest belongs to the file name.
        QTest::newRow("a value after =, itself holding =")
            << QStringList{"encrypt", "plain.txt", "--output=out=1.txt"} << "out=1.txt";
        QTest::newRow("-o") << QStringList{"encrypt", "plain.txt", "-o", "short.txt"}
                            << "short.txt";
        QTest::newRow("-- before an input named --help")
            << QStringList{"encrypt", "-o", "out.txt", "--", "--help"} << "out.txt";
        // The decrypt row expects the same bytes as the encrypt rows, so both commands must apply
        // one and the same cipher.
        QTest::newRow("-- before an input named -o")
            << QStringList{"decrypt", "--output", "out.txt", "--", "-o"} << "out.txt";
    }

    void optionsAsScriptsSpellThem() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, written);
        const QString workingFolder = QDir::currentPath();
        // The rows name their files without a folder, so the run must start inside the temporary
        // one. The old working folder is restored before the checks, since a failed check returns
        // at once and the temporary folder is then deleted.
        QVERIFY(QDir::setCurrent(folders_->path()));
        writeFile("--help", everyCode());
        writeFile("-o", everyCode());
        const Run run = runCli(arguments);
        QVERIFY(QDir::setCurrent(workingFolder));

        QCOMPARE(run.errors, QString());
        QCOMPARE(run.status, cli::exitDone);
        QCOMPARE(contentsOf(path(written)), cipheredBytes(everyCode(), defaultKey));
    }

    void shortHelp() {
        const Run help = runProgram({"-h"});
        QCOMPARE(help.status, cli::exitDone);
        QCOMPARE(help.output, runProgram({"--help"}).output);
        for (const char* listed : {"-o, --output", "-h, --help", "--force"})
            QVERIFY2(help.output.contains(listed), listed);
    }

private:
    // Valid only between init() and cleanup(), while folders_ holds a folder.
    QString path(const QString& name) const { return folders_->filePath(name); }

    std::optional<QTemporaryDir> folders_;
};

// The moc file has to be included below the class, because a Q_OBJECT class defined in a .cpp file
// gets its meta-object code there.
TAINOSLOV_CORE_TEST_MAIN(CliStreamsTest)
#include "test_cli_streams.moc"
