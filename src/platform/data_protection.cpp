#include "platform/data_protection.h"

#include "platform/private_files.h"

#include <QString>
#include <QtEndian>
#include <QtGlobal>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::uint8_t blockVersion = 1;
constexpr std::size_t keySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t nonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t tagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t headerSize = 1 + nonceSize;
const char* const folderName = "tainoslov";
const char* const keyFileName = "master.key";

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wiped when it goes out of scope, so that no copy outlives its use.
class MasterKey {
public:
    MasterKey() = default;
    ~MasterKey() { sodium_memzero(bytes_.data(), bytes_.size()); }
    MasterKey(const MasterKey&) = delete;
    MasterKey& operator=(const MasterKey&) = delete;

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }

private:
    std::array<unsigned char, keySize> bytes_{};
};

// Binds every block to the account that sealed it.
std::array<unsigned char, 4> userIdBytes() {
    std::array<unsigned char, 4> bytes{};
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(::getuid()), bytes.data());
    return bytes;
}

QString keyFolder() {
    return userFolder("XDG_DATA_HOME", ".local/share", QString::fromLatin1(folderName));
}

struct KeyFileReading {
    enum class Outcome { read, missing, damaged, unusable } outcome;
    QString reason;
    FileIdentity identity;
};

// Any size but the exact key size counts as damaged, and so does a link, which
// is never followed: what it names may be anyone's file.
KeyFileReading readKeyFile(const QString& file, MasterKey* key) {
    using Outcome = KeyFileReading::Outcome;
    const QByteArray path = nativePath(file);
    FileDescriptor descriptor(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor.isOpen()) {
        const int error = errno;
        if (error == ENOENT)
            return {Outcome::missing, {}, {}};
        struct stat link {};
        if (error == ELOOP && ::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            return {Outcome::damaged,
                    QStringLiteral("it is a symbolic link"),
                    {link.st_dev, link.st_ino}};
        }
        return {Outcome::unusable, QString::fromLocal8Bit(std::strerror(error)), {}};
    }
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0)
        return {Outcome::unusable, QString::fromLocal8Bit(std::strerror(errno)), {}};
    if (S_ISDIR(status.st_mode))
        return {Outcome::unusable, QStringLiteral("it is a directory"), {}};
    if (!S_ISREG(status.st_mode))
        return {Outcome::unusable, QStringLiteral("it is not a regular file"), {}};
    if (status.st_size != static_cast<off_t>(keySize) ||
        !readAll(descriptor.get(), key->data(), keySize)) {
        return {Outcome::damaged,
                QStringLiteral("it does not hold one key"),
                {status.st_dev, status.st_ino}};
    }
    // A mode loosened since the key was made is tightened again, as the hive's is.
    if ((status.st_mode & 07777) != 0600)
        ::fchmod(descriptor.get(), 0600);
    return {Outcome::read, {}, {}};
}

// A file replaced meanwhile by another copy of the program is left alone.
Result<> moveAside(const QString& file, const KeyFileReading& seen) {
    const Result<QString> target = moveAsideUnlessChanged(file, seen.identity);
    if (!target)
        return target.failure();
    if (!target->isEmpty()) {
        qWarning("Master key file %s was damaged (%s); moved it to %s.", qPrintable(file),
                 qPrintable(seen.reason), qPrintable(*target));
    }
    return {};
}

// Makes the new name of a file durable along with the file.
void syncFolder(const QString& folder) {
    FileDescriptor descriptor(
        ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.isOpen())
        ::fsync(descriptor.get());
}

enum class Placement { placed, takenMeanwhile, failed };

// Written in full to a private temporary file and then linked into place, so
// that no reader sees half a key and a key another copy made meanwhile stays.
Placement placeNewKey(const QString& folder, const QString& file, MasterKey* key) {
    randombytes_buf(key->data(), keySize);
    QByteArray temporary = nativePath(folder + QStringLiteral("/.master.key-XXXXXX"));
    FileDescriptor descriptor(::mkstemp(temporary.data()));
    if (!descriptor.isOpen())
        return Placement::failed;
    bool written = ::fchmod(descriptor.get(), 0600) == 0 &&
                   writeAll(descriptor.get(), key->data(), keySize) &&
                   ::fsync(descriptor.get()) == 0;
    written = descriptor.close() && written;
    const bool linked = written && ::link(temporary.constData(), nativePath(file).constData()) == 0;
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (linked) {
        syncFolder(folder);
        return Placement::placed;
    }
    return written && linkError == EEXIST ? Placement::takenMeanwhile : Placement::failed;
}

Result<> obtainMasterKey(MasterKey* key) {
    using Outcome = KeyFileReading::Outcome;
    if (!sodiumReady())
        return Failure{QStringLiteral("the cryptography library did not start")};
    const QString folder = keyFolder();
    if (Result<> made = makePrivateFolder(folder); !made)
        return made;
    const QString file = folder + u'/' + QString::fromLatin1(keyFileName);
    // A key made meanwhile by another copy of the program is read on the next round.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const KeyFileReading reading = readKeyFile(file, key);
        if (reading.outcome == Outcome::read)
            return {};
        if (reading.outcome == Outcome::unusable ||
            (reading.outcome == Outcome::damaged && !moveAside(file, reading))) {
            return Failure{
                QStringLiteral("master key file %1 cannot be used (%2)").arg(file, reading.reason)};
        }
        const Placement placement = placeNewKey(folder, file, key);
        if (placement == Placement::placed) {
            // Only a key that replaces a damaged one leaves values that no longer open.
            if (reading.outcome == Outcome::damaged) {
                qWarning("Made a new master key in %s; values protected under the damaged one "
                         "cannot be read.",
                         qPrintable(file));
            } else {
                qWarning("Made a new master key in %s.", qPrintable(file));
            }
            return {};
        }
        if (placement == Placement::failed)
            return Failure{QStringLiteral("cannot write the master key file ") + file};
    }
    return Failure{QStringLiteral("master key file %1 keeps changing").arg(file)};
}

// Each protect and unprotect that cannot have the key says why in the log.
Result<> masterKeyOrWarning(MasterKey* key) {
    Result<> obtained = obtainMasterKey(key);
    if (!obtained)
        qWarning("Data protection unavailable: %s.", qPrintable(obtained.failure().reason));
    return obtained;
}

const unsigned char* asBytes(const char* data) {
    return reinterpret_cast<const unsigned char*>(data);
}

} // namespace

QByteArray protect(const QByteArray& bytes) {
    MasterKey key;
    if (!masterKeyOrWarning(&key))
        return {};
    QByteArray block(static_cast<qsizetype>(headerSize + tagSize) + bytes.size(),
                     Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(block.data());
    out[0] = blockVersion;
    unsigned char* nonce = out + 1;
    randombytes_buf(nonce, nonceSize);
    const std::array<unsigned char, 4> user = userIdBytes();
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + headerSize, nullptr, asBytes(bytes.constData()),
        static_cast<unsigned long long>(bytes.size()), user.data(), user.size(), nullptr, nonce,
        key.data());
    return block;
}

std::optional<QByteArray> unprotect(const QByteArray& block) {
    if (block.size() < static_cast<qsizetype>(headerSize + tagSize) ||
        static_cast<std::uint8_t>(block.front()) != blockVersion) {
        return std::nullopt;
    }
    MasterKey key;
    if (!masterKeyOrWarning(&key))
        return std::nullopt;
    const unsigned char* in = asBytes(block.constData());
    QByteArray bytes(block.size() - static_cast<qsizetype>(headerSize + tagSize),
                     Qt::Uninitialized);
    const std::array<unsigned char, 4> user = userIdBytes();
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(bytes.data()), nullptr, nullptr, in + headerSize,
            static_cast<unsigned long long>(block.size()) - headerSize, user.data(), user.size(),
            in + 1, key.data()) != 0) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace platform
