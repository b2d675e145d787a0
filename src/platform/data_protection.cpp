#include "platform/data_protection.h"

#include "platform/private_files.h"
#include "platform/settings_notices.h"

#include <QFileInfo>
#include <QString>
#include <QtEndian>
#include <QtGlobal>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// 1 bound the user alone; 2 binds the version and the block's context as well.
constexpr std::uint8_t userBoundVersion = 1;
constexpr std::uint8_t blockVersion = 2;
constexpr std::size_t keySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t nonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t tagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t headerSize = 1 + nonceSize;
const char* const folderName = "tainoslov";
const char* const keyFileName = "master.key";
const char* const temporaryPrefix = ".master.key-";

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

// What a block authenticates beside its contents: the account that sealed it,
// and from version 2 on the version itself and what the block is for.
QByteArray associatedData(std::uint8_t version, const QByteArray& context) {
    QByteArray data;
    if (version != userBoundVersion)
        data.append(char(version));
    std::array<unsigned char, 4> user{};
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(::getuid()), user.data());
    data.append(reinterpret_cast<const char*>(user.data()), qsizetype(user.size()));
    if (version != userBoundVersion)
        data.append(context);
    return data;
}

QString keyFolder() {
    return userFolder("XDG_DATA_HOME", ".local/share", QString::fromLatin1(folderName));
}

struct KeyFileReading {
    enum class Outcome { read, missing, damaged, unusable } outcome;
    // For the log, and in the user's words.
    QString reason;
    QString told;
    FileIdentity identity;
};

// Others could have read the key: the user hears of it once, and the file is
// made private again unless the settings are only read.
void tellReadableByOthers(const QString& file, int descriptor) {
    qWarning("Master key file %s was readable by others; values protected under it may have "
             "been read.",
             qPrintable(file));
    noteForTheUser(QStringLiteral("Главный ключ «%1» могли прочитать другие пользователи: "
                                  "защищённые им значения, в том числе сохранённый ключ, "
                                  "могли стать известны. Смените ключ в окне «Ключ».")
                       .arg(file));
    if (!settingsFoldersKeptUnchanged())
        ::fchmod(descriptor, 0600);
}

// Any size but the exact key size counts as damaged, and so does a link, which
// is never followed: what it names may be anyone's file; a pipe never blocks.
KeyFileReading readKeyFile(const QString& file, MasterKey* key) {
    using Outcome = KeyFileReading::Outcome;
    const QByteArray path = nativePath(file);
    FileDescriptor descriptor(
        ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!descriptor.isOpen()) {
        const int error = errno;
        if (error == ENOENT)
            return {Outcome::missing, {}, QStringLiteral("главного ключа «%1» нет").arg(file), {}};
        struct stat link {};
        if (error == ELOOP && ::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            return {Outcome::damaged,
                    QStringLiteral("it is a symbolic link"),
                    QStringLiteral("главный ключ «%1» — символическая ссылка").arg(file),
                    {link.st_dev, link.st_ino}};
        }
        return {Outcome::unusable,
                QString::fromLocal8Bit(std::strerror(error)),
                QStringLiteral("главный ключ «%1» не открывается").arg(file),
                {}};
    }
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) {
        return {Outcome::unusable,
                QString::fromLocal8Bit(std::strerror(errno)),
                QStringLiteral("главный ключ «%1» не читается").arg(file),
                {}};
    }
    if (S_ISDIR(status.st_mode)) {
        return {Outcome::unusable,
                QStringLiteral("it is a directory"),
                QStringLiteral("на месте главного ключа «%1» папка").arg(file),
                {}};
    }
    if (!S_ISREG(status.st_mode)) {
        return {Outcome::damaged,
                QStringLiteral("it is not a regular file"),
                QStringLiteral("главный ключ «%1» — не обычный файл").arg(file),
                {status.st_dev, status.st_ino}};
    }
    if (status.st_uid != ::getuid()) {
        return {Outcome::unusable,
                QStringLiteral("it belongs to another user"),
                QStringLiteral("главный ключ «%1» принадлежит другому пользователю").arg(file),
                {}};
    }
    if (status.st_size != static_cast<off_t>(keySize) ||
        !readAll(descriptor.get(), key->data(), keySize)) {
        return {Outcome::damaged,
                QStringLiteral("it does not hold one key"),
                QStringLiteral("главный ключ «%1» повреждён").arg(file),
                {status.st_dev, status.st_ino}};
    }
    if ((status.st_mode & 0077) != 0)
        tellReadableByOthers(file, descriptor.get());
    else if ((status.st_mode & 07777) != 0600 && !settingsFoldersKeptUnchanged())
        ::fchmod(descriptor.get(), 0600);
    return {Outcome::read, {}, {}, {}};
}

// A file replaced meanwhile by another copy of the program is left alone.
Result<> moveAside(const QString& file, const KeyFileReading& seen) {
    const Result<QString> target = moveAsideUnlessChanged(file, seen.identity);
    if (!target)
        return target.failure();
    if (!target->isEmpty()) {
        qWarning("Master key file %s was damaged (%s); moved it to %s.", qPrintable(file),
                 qPrintable(seen.reason), qPrintable(*target));
        noteForTheUser(QStringLiteral("Главный ключ «%1» был повреждён; он перенесён в «%2».")
                           .arg(file, *target));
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
// The temporary is held by a flock until it is gone, so that no other start
// takes it for one a dead copy left.
Placement placeNewKey(const QString& folder, const QString& file, MasterKey* key) {
    randombytes_buf(key->data(), keySize);
    QByteArray temporary =
        nativePath(folder + u'/' + QLatin1String(temporaryPrefix) + QStringLiteral("XXXXXX"));
    FileDescriptor descriptor(::mkstemp(temporary.data()));
    if (!descriptor.isOpen())
        return Placement::failed;
    const bool written =
        ::flock(descriptor.get(), LOCK_EX) == 0 && ::fchmod(descriptor.get(), 0600) == 0 &&
        writeAll(descriptor.get(), key->data(), keySize) && ::fsync(descriptor.get()) == 0;
    const bool linked = written && ::link(temporary.constData(), nativePath(file).constData()) == 0;
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (linked) {
        syncFolder(folder);
        return Placement::placed;
    }
    return written && linkError == EEXIST ? Placement::takenMeanwhile : Placement::failed;
}

Result<QString> keyFile() {
    if (!sodiumReady())
        return Failure{QStringLiteral("библиотека шифрования не запустилась")};
    const Result<QString> folder = privateFolder(keyFolder());
    if (!folder)
        return folder.failure();
    return *folder + u'/' + QString::fromLatin1(keyFileName);
}

Result<> obtainMasterKey(MasterKey* key) {
    using Outcome = KeyFileReading::Outcome;
    const Result<QString> file = keyFile();
    if (!file)
        return file.failure();
    const QString folder = QFileInfo(*file).path();
    // A key made meanwhile by another copy of the program is read on the next round.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const KeyFileReading reading = readKeyFile(*file, key);
        if (reading.outcome == Outcome::read)
            return {};
        if (reading.outcome == Outcome::unusable ||
            (reading.outcome == Outcome::damaged && !moveAside(*file, reading))) {
            return Failure{QStringLiteral("master key file %1 cannot be used (%2)")
                               .arg(*file, reading.reason)};
        }
        const Placement placement = placeNewKey(folder, *file, key);
        if (placement == Placement::placed) {
            // Only a key that replaces a damaged one leaves values that no longer open.
            if (reading.outcome == Outcome::damaged) {
                qWarning("Made a new master key in %s; values protected under the damaged one "
                         "cannot be read.",
                         qPrintable(*file));
            } else {
                qWarning("Made a new master key in %s.", qPrintable(*file));
            }
            return {};
        }
        if (placement == Placement::failed)
            return Failure{QStringLiteral("cannot write the master key file ") + *file};
    }
    return Failure{QStringLiteral("master key file %1 keeps changing").arg(*file)};
}

// Reads alone: a key that is missing or damaged stays as found, and the block
// simply does not open.
Result<> readMasterKey(MasterKey* key) {
    const Result<QString> file = keyFile();
    if (!file)
        return file.failure();
    const KeyFileReading reading = readKeyFile(*file, key);
    if (reading.outcome == KeyFileReading::Outcome::read)
        return {};
    if (reading.outcome != KeyFileReading::Outcome::missing) {
        qWarning("Data protection unavailable: master key file %s cannot be used (%s).",
                 qPrintable(*file), qPrintable(reading.reason));
    }
    return Failure{reading.told};
}

const unsigned char* asBytes(const char* data) {
    return reinterpret_cast<const unsigned char*>(data);
}

} // namespace

QByteArray protect(const QByteArray& bytes, const QByteArray& context) {
    MasterKey key;
    if (const Result<> obtained = obtainMasterKey(&key); !obtained) {
        qWarning("Data protection unavailable: %s.", qPrintable(obtained.failure().reason));
        return {};
    }
    QByteArray block(static_cast<qsizetype>(headerSize + tagSize) + bytes.size(),
                     Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(block.data());
    out[0] = blockVersion;
    unsigned char* nonce = out + 1;
    randombytes_buf(nonce, nonceSize);
    const QByteArray bound = associatedData(blockVersion, context);
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + headerSize, nullptr, asBytes(bytes.constData()),
        static_cast<unsigned long long>(bytes.size()), asBytes(bound.constData()),
        static_cast<unsigned long long>(bound.size()), nullptr, nonce, key.data());
    return block;
}

Result<OpenedBlock> unprotect(const QByteArray& block, const QByteArray& context) {
    const Failure doesNotOpen{
        QStringLiteral("он защищён другим главным ключом или для другого значения, или данные "
                       "повреждены")};
    const auto version = block.isEmpty() ? std::uint8_t(0) : std::uint8_t(block.front());
    if (block.size() < static_cast<qsizetype>(headerSize + tagSize) ||
        (version != blockVersion && version != userBoundVersion)) {
        return doesNotOpen;
    }
    MasterKey key;
    if (const Result<> read = readMasterKey(&key); !read)
        return read.failure();
    const unsigned char* in = asBytes(block.constData());
    OpenedBlock opened{
        QByteArray(block.size() - static_cast<qsizetype>(headerSize + tagSize), Qt::Uninitialized),
        version != blockVersion};
    const QByteArray bound = associatedData(version, context);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(opened.bytes.data()), nullptr, nullptr,
            in + headerSize, static_cast<unsigned long long>(block.size()) - headerSize,
            asBytes(bound.constData()), static_cast<unsigned long long>(bound.size()), in + 1,
            key.data()) != 0) {
        return doesNotOpen;
    }
    return opened;
}

void removeDeadKeyTemporaries() {
    if (const Result<QString> file = keyFile(); file)
        removeDeadTemporaries(QFileInfo(*file).path(), QLatin1String(temporaryPrefix));
}

} // namespace platform
