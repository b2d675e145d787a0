/*
 * Chooses how a result is written from what the output path already is, and hides the choice
 * behind TextOutput. Standard output and the program's own streams go through their existing
 * devices, other devices, FIFOs and sockets through a newly opened descriptor, and regular or new
 * files through ReplacingFile. The caller opens an output, writes blocks in order and calls finish
 * last; for a regular file that is the step which makes the result visible. Without it, destroying
 * a ReplacingFile leaves the old file as it was.
 */
#include "cli/text_output.h"

#include "cli/command_line.h"
#include "cli/text_input.h"
#include "platform/private_files.h"

#include <QFileDevice>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace cli {

using platform::Failure;
using platform::FileDescriptor;
using platform::Result;

QString terminalReason(const QString& name) {
    return QStringLiteral("%1 — терминал: шифр на экран не выводится; перенаправьте вывод в "
                          "файл или укажите --force")
        .arg(name);
}

namespace {

// The mask can be read only by setting it, so it is zero for a moment and then put back. It
// belongs to the whole process: a thread creating a file in between would get wider permissions.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A pipe that holds a few blocks lets the reader take them while the next is
// ciphered, instead of waking up for every 64 KiB.
void enlargePipe(int descriptor) {
    // Anything but a pipe is left alone. The size asked for is 4 * 262144 bytes, 1 MiB; a refusal
    // is ignored, since the old size works too, just with more waking.
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode))
        ::fcntl(descriptor, F_SETPIPE_SZ, int(4 * blockSize));
}

class DeviceOutput : public TextOutput {
public:
    explicit DeviceOutput(QIODevice& device) : device_(device) {
        // A device that is not a file, or has no descriptor, is still written to; it just has no
        // pipe to enlarge.
        if (const auto* file = qobject_cast<QFileDevice*>(&device); file && file->handle() >= 0)
            enlargePipe(file->handle());
    }

    bool streams() const override { return true; }
    Result<> write(const char* bytes, qint64 length) override {
        // fromRawData wraps the caller's bytes without copying them, so they must stay valid until
        // the write returns.
        if (!writeAll(device_, QByteArray::fromRawData(bytes, length)))
            return Failure{device_.errorString()};
        return {};
    }
    // The device belongs to the Console and stays open for later output.
    Result<> finish() override { return {}; }

private:
    QIODevice& device_;
};

// Writes to a descriptor of its own, every byte accounted for.
class DescriptorWriter : public TextOutput {
public:
    explicit DescriptorWriter(int descriptor) : descriptor_(descriptor) {}

    Result<> write(const char* bytes, qint64 length) override {
        if (!platform::writeAll(descriptor_.get(), bytes, static_cast<std::size_t>(length)))
            return Failure{systemReason()};
        return {};
    }

protected:
    // Open to the derived classes because finish has to close it and report the result.
    FileDescriptor descriptor_;
};

class DescriptorOutput : public DescriptorWriter {
public:
    explicit DescriptorOutput(int descriptor) : DescriptorWriter(descriptor) {
        enlargePipe(descriptor);
    }

    bool streams() const override { return true; }
    Result<> finish() override {
        // Some errors of earlier writes are reported only at closing, so its result counts as the
        // result of the writing.
        if (!descriptor_.close())
            return Failure{systemReason()};
        return {};
    }
};

// The new text goes into an unnamed file beside the old one, which gets the
// old name only once it is whole and on the disk.
class ReplacingFile : public DescriptorWriter {
public:
    // name is the output as the user named it.
    static Result<std::unique_ptr<TextOutput>> create(const QString& path, const QString& name) {
        const QFileInfo info(path);
        const QByteArray folder = QFile::encodeName(info.absolutePath());
        struct stat old {};
        // stat follows links, so old describes the file itself. Its mode is used below: a replaced
        // 0640 file stays 0640, while a new one under umask 022 gets 0666 & ~022 = 0644.
        const bool replacing = ::stat(QFile::encodeName(path).constData(), &old) == 0;
        // Made in the target's own folder because neither a hard link nor a rename can cross file
        // systems. Mode 0600 keeps it to the owner until the final permissions are set.
        int descriptor = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        QByteArray named;
        // EOPNOTSUPP comes from a file system without unnamed files, EISDIR from a kernel that
        // does not know the flag. Other errors, such as a folder that may not be written, would
        // stop mkostemp as well and are reported.
        if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
            named = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
            descriptor = ::mkostemp(named.data(), O_CLOEXEC);
        }
        if (descriptor < 0)
            return Failure{QStringLiteral("не удалось создать «%1»: %2").arg(name, systemReason())};
        // The object takes charge before the permissions are set, so if that fails its destructor
        // removes a file made under a name. Plain new is used because make_unique cannot reach the
        // private constructor.
        auto file = std::unique_ptr<ReplacingFile>(
            new ReplacingFile(QFile::encodeName(path), folder, std::move(named), descriptor));
        // A replaced file keeps its permissions, a new one gets the umask's.
        if (::fchmod(descriptor, replacing ? old.st_mode & 07777 : 0666 & ~currentUmask()) != 0)
            return Failure{QStringLiteral("не удалось создать «%1»: %2").arg(name, systemReason())};
        return std::unique_ptr<TextOutput>(std::move(file));
    }

    ~ReplacingFile() override {
        // named_ is empty while the file has no name and again after the rename, so this removes
        // just an unfinished file.
        if (!named_.isEmpty())
            ::unlink(named_.constData());
    }

    bool streams() const override { return false; }
    Result<> finish() override {
        // The content must be on the disk before the rename; otherwise a crash could leave the
        // output's name on an incomplete text.
        if (::fsync(descriptor_.get()) != 0)
            return Failure{systemReason()};
        // A link cannot take a name that exists, but a rename can replace one, so an unnamed file
        // is linked under a passing name first.
        if (named_.isEmpty() && !giveName())
            return Failure{systemReason()};
        // The name changes over in one step: whoever opens the path gets the old text or the new
        // one, whole.
        if (::rename(named_.constData(), path_.constData()) != 0)
            return Failure{systemReason()};
        // The passing name is gone, so the destructor must not unlink it.
        named_.clear();
        // From here on the new text is already in place, so a failure means that it may not last,
        // not that the old file is still there.
        if (!descriptor_.close())
            return Failure{systemReason()};
        // The rename itself is on the disk only once the folder is.
        const FileDescriptor folder(
            ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.isOpen() || ::fsync(folder.get()) != 0)
            return Failure{systemReason()};
        return {};
    }

private:
    ReplacingFile(QByteArray path, QByteArray folder, QByteArray named, int descriptor)
        : DescriptorWriter(descriptor), path_(std::move(path)), folder_(std::move(folder)),
          named_(std::move(named)) {}

    // An unnamed file gets a passing name of its own, beside the old one.
    bool giveName() {
        // Following this link with AT_SYMLINK_FOLLOW reaches the open file even though it has no
        // name. It needs /proc to be mounted.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor_.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            // For the path /tmp/out and process 42 the first candidate is /tmp/out.tainoslov-42-0.
            const QByteArray candidate = path_ + ".tainoslov-" + QByteArray::number(::getpid()) +
                                         "-" + QByteArray::number(attempt);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                named_ = candidate;
                return true;
            }
            // A taken name is worth another number; any other error would come back each time. On
            // both ways out errno still holds the reason that finish reports.
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    QByteArray path_;
    QByteArray folder_;
    QByteArray named_;
};

// Returns a connected descriptor, or -1 with errno set, just as open does, so existingOutput can
// treat both alike.
int connectedSocket(const QByteArray& path) {
    sockaddr_un address{};
    // A path as long as the array is refused too, which leaves room for the closing zero. The zero
    // is already there, because the address starts out cleared.
    if (path.size() >= qsizetype(sizeof address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0 &&
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, and the caller needs the reason of the failed connect.
        const int error = errno;
        ::close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

// Device and inode number together identify an open file whatever name led to it. Without a
// descriptor there is no identity, and an empty optional compares unequal to any real one.
std::optional<platform::FileIdentity> identityOfDevice(QIODevice& device) {
    const auto* file = qobject_cast<QFileDevice*>(&device);
    struct stat status {};
    if (file == nullptr || file->handle() < 0 || ::fstat(file->handle(), &status) != 0)
        return std::nullopt;
    return platform::FileIdentity{status.st_dev, status.st_ino};
}

// Expects the status of something that exists and is neither a folder nor a regular file;
// openOutput has dealt with those.
Result<std::unique_ptr<TextOutput>> existingOutput(const QString& path, const struct stat& status,
                                                   Console& console, const OutputRules& rules) {
    const QString name = QStringLiteral("«%1»").arg(path);
    // The program's own standard streams are written where they already go,
    // whatever they are: a socket, say, cannot be opened again by its name.
    const platform::FileIdentity identity{status.st_dev, status.st_ino};
    // A path such as /dev/stdout ends up here when it leads to the very thing that standard output
    // is.
    for (QIODevice* stream : {&console.output, &console.errors}) {
        if (identityOfDevice(*stream) == identity) {
            const int descriptor = qobject_cast<QFileDevice*>(stream)->handle();
            // outputIsTerminal covers standard output alone, and this stream may be standard
            // error, so the descriptor itself is asked.
            if (::isatty(descriptor) == 1 && !rules.force)
                return Failure{terminalReason(name)};
            return std::unique_ptr<TextOutput>(new DeviceOutput(*stream));
        }
    }
    const QByteArray native = QFile::encodeName(path);
    // A socket has to be connected, as open fails on one. Opening a FIFO waits here until it has a
    // reader. O_NOCTTY keeps a terminal opened this way from becoming the process's controlling
    // one.
    const int descriptor = S_ISSOCK(status.st_mode)
                               ? connectedSocket(native)
                               : ::open(native.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return Failure{QStringLiteral("не удалось открыть %1: %2").arg(name, systemReason())};
    auto output = std::make_unique<DescriptorOutput>(descriptor);
    // Whether a device is a terminal can be asked only of an open descriptor, so this check
    // follows the opening; nothing has been written yet.
    if (::isatty(descriptor) == 1 && !rules.force)
        return Failure{terminalReason(name)};
    return std::unique_ptr<TextOutput>(std::move(output));
}

} // namespace

Result<std::unique_ptr<TextOutput>> openOutput(const QString& path, Console& console,
                                               const OutputRules& rules) {
    // Tested before the path is looked up, so "-" means standard output even where a file of that
    // name exists.
    if (path == standardStream) {
        if (console.outputIsTerminal && !rules.force)
            return Failure{terminalReason(QStringLiteral("стандартный вывод"))};
        return std::unique_ptr<TextOutput>(new DeviceOutput(console.output));
    }
    struct stat status {};
    // Any failure of stat is taken to mean a new file. If the real trouble is the folder, say a
    // missing one, create runs into it and reports it.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return ReplacingFile::create(path, path);
    if (S_ISDIR(status.st_mode)) {
        return Failure{
            QStringLiteral("«%1» — это папка; для результата нужно имя файла").arg(path)};
    }
    // Comes before the check for force: something that is written into and not replaced needs no
    // permission to replace, though a terminal is still refused without it.
    if (!S_ISREG(status.st_mode))
        return existingOutput(path, status, console, rules);
    if (!rules.force) {
        return Failure{
            QStringLiteral("«%1» уже есть; чтобы заменить его, укажите --force").arg(path)};
    }
    // A link to the file replaces the file, never the link.
    return ReplacingFile::create(QFileInfo(path).canonicalFilePath(), path);
}

} // namespace cli
