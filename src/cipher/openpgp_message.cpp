#include "cipher/openpgp_message.h"

#include "platform/wiped_stack.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>
#include <rnp/rnp.h>
#include <rnp/rnp_err.h>
#include <sys/mman.h>
#include <unistd.h>

namespace cipher {

namespace {

using platform::Failure;
using platform::Result;
using platform::SecretBytes;
using platform::WipedBuffer;

constexpr char cipherName[] = "AES256";
constexpr char s2kHash[] = "SHA256";
constexpr QLatin1StringView armourHeader("-----BEGIN PGP MESSAGE-----");

Failure failureOf(OpenPgpFault fault) {
    return Failure{openPgpFaultText(fault),
                   fault != OpenPgpFault::wrongKey && fault != OpenPgpFault::unusableKey};
}

// The library's own complaints about how it is called go to a file in memory
// that nobody reads, not to standard error (its parser's log it writes there
// regardless).
class Log {
public:
    Log() : fd_(::memfd_create("openpgp-log", MFD_CLOEXEC)) {}
    ~Log() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

struct FfiDeleter {
    void operator()(rnp_ffi_t ffi) const { rnp_ffi_destroy(ffi); }
};
struct InputDeleter {
    void operator()(rnp_input_t input) const { rnp_input_destroy(input); }
};
struct OutputDeleter {
    void operator()(rnp_output_t output) const { rnp_output_destroy(output); }
};
struct EncryptDeleter {
    void operator()(rnp_op_encrypt_t op) const { rnp_op_encrypt_destroy(op); }
};
struct VerifyDeleter {
    void operator()(rnp_op_verify_t op) const { rnp_op_verify_destroy(op); }
};
using Ffi = std::unique_ptr<std::remove_pointer_t<rnp_ffi_t>, FfiDeleter>;
using Input = std::unique_ptr<std::remove_pointer_t<rnp_input_t>, InputDeleter>;
using Output = std::unique_ptr<std::remove_pointer_t<rnp_output_t>, OutputDeleter>;
using EncryptOp = std::unique_ptr<std::remove_pointer_t<rnp_op_encrypt_t>, EncryptDeleter>;
using VerifyOp = std::unique_ptr<std::remove_pointer_t<rnp_op_verify_t>, VerifyDeleter>;

// One per operation: the library says nothing of sharing one between threads.
Ffi newFfi(const Log& log) {
    rnp_ffi_t ffi = nullptr;
    if (rnp_ffi_create(&ffi, RNP_KEYSTORE_GPG, RNP_KEYSTORE_GPG) != RNP_SUCCESS)
        return nullptr;
    Ffi owned(ffi);
    if (log.fd() >= 0)
        rnp_ffi_set_log_fd(ffi, log.fd());
    return owned;
}

// Read through a callback: the library refuses an empty input from memory.
struct MemoryReader {
    QByteArrayView bytes;
    qsizetype position = 0;

    static bool read(void* context, void* buffer, std::size_t length, std::size_t* read) {
        auto& self = *static_cast<MemoryReader*>(context);
        const auto count =
            std::min<qsizetype>(qsizetype(length), self.bytes.size() - self.position);
        // An empty input has no data to copy from, not even a pointer.
        if (count > 0)
            std::memcpy(buffer, self.bytes.data() + self.position, std::size_t(count));
        self.position += count;
        *read = std::size_t(count);
        return true;
    }
};

Input inputFrom(MemoryReader& reader) {
    rnp_input_t input = nullptr;
    if (rnp_input_from_callback(&input, &MemoryReader::read, nullptr, &reader) != RNP_SUCCESS)
        return nullptr;
    return Input(input);
}

void appendTo(QByteArray& bytes, const char* first, std::size_t length) {
    bytes.append(first, qsizetype(length));
}

void appendTo(WipedBuffer& bytes, const char* first, std::size_t length) {
    bytes.insert(bytes.end(), first, first + length);
}

// Collects what the library writes, in memory of the caller's choice.
template <typename Bytes> struct Collector {
    Bytes bytes;

    static bool write(void* context, const void* buffer, std::size_t length) {
        auto& self = *static_cast<Collector*>(context);
        appendTo(self.bytes, static_cast<const char*>(buffer), length);
        return true;
    }
};

template <typename Bytes> Output outputTo(Collector<Bytes>& collector) {
    rnp_output_t output = nullptr;
    if (rnp_output_to_callback(&output, &Collector<Bytes>::write, nullptr, &collector) !=
        RNP_SUCCESS) {
        return nullptr;
    }
    return Output(output);
}

// One operation's library context, its input from memory and its output
// collected in memory of the caller's choice.
template <typename Bytes> struct Streams {
    explicit Streams(QByteArrayView bytes)
        : ffi(newFfi(log)), reader{bytes}, input(inputFrom(reader)), output(outputTo(collector)) {}
    bool ready() const { return ffi && input && output; }

    const Log log;
    const Ffi ffi;
    MemoryReader reader;
    const Input input;
    Collector<Bytes> collector;
    const Output output;
};

// The library writes LF line ends; the panes' lines end in CR LF.
QByteArray withCrLf(const QByteArray& armour) {
    QByteArray lines = armour;
    lines.replace("\r\n", "\n");
    lines.replace("\n", "\r\n");
    return lines;
}

bool configured(rnp_op_encrypt_t op, const SecretBytes& password, OpenPgpArmour armour) {
    return rnp_op_encrypt_add_password(op, reinterpret_cast<const char*>(password.data()), s2kHash,
                                       openPgpS2kIterations, cipherName) == RNP_SUCCESS &&
           rnp_op_encrypt_set_cipher(op, cipherName) == RNP_SUCCESS &&
           // Integrity by MDC, which gpg 2.2 reads; its AEAD it does not.
           rnp_op_encrypt_set_aead(op, "None") == RNP_SUCCESS &&
           rnp_op_encrypt_set_compression(op, "Uncompressed", 0) == RNP_SUCCESS &&
           rnp_op_encrypt_set_file_name(op, "") == RNP_SUCCESS &&
           rnp_op_encrypt_set_file_mtime(op, 0) == RNP_SUCCESS &&
           rnp_op_encrypt_set_armor(op, armour == OpenPgpArmour::armoured) == RNP_SUCCESS;
}

// The password ends at its terminator for the library.
SecretBytes terminated(const SecretBytes& password) {
    SecretBytes copy(password.size() + 1);
    for (const char byte : password.view())
        copy.append(std::uint8_t(byte));
    copy.append(0);
    return copy;
}

// Answers only the request for a message's password; a secret key's never comes
// from here.
bool providePassword(rnp_ffi_t /*ffi*/, void* context, rnp_key_handle_t /*key*/,
                     const char* purpose, char buffer[], std::size_t length) {
    const auto& password = *static_cast<const SecretBytes*>(context);
    if (std::strcmp(purpose, "decrypt (symmetric)") != 0 || std::size_t(password.size()) >= length)
        return false;
    std::memcpy(buffer, password.data(), std::size_t(password.size()));
    buffer[password.size()] = '\0';
    return true;
}

class BufferHandle {
public:
    ~BufferHandle() { rnp_buffer_destroy(text_); }
    char** out() { return &text_; }
    bool is(const char* text) const { return text_ && std::strcmp(text_, text) == 0; }
    bool startsWith(const char* text) const {
        return text_ && std::strncmp(text_, text, std::strlen(text)) == 0;
    }

private:
    char* text_ = nullptr;
};

// Text from a message without integrity protection could have been changed
// by anyone on the way; only MDC and AEAD prove it was not.
bool integrityProven(rnp_op_verify_t op) {
    BufferHandle mode;
    bool valid = false;
    if (rnp_op_verify_get_protection_info(op, mode.out(), nullptr, &valid) != RNP_SUCCESS)
        return false;
    return valid && (mode.is("cfb-mdc") || mode.startsWith("aead-"));
}

OpenPgpFault faultOf(rnp_result_t result) {
    switch (result) {
    case RNP_ERROR_BAD_PASSWORD:
        return OpenPgpFault::wrongKey;
    case RNP_ERROR_NO_SUITABLE_KEY:
        return OpenPgpFault::toPublicKey;
    default:
        return OpenPgpFault::damaged;
    }
}

} // namespace

bool isUsableOpenPgpPassword(const SecretBytes& password) {
    return std::size_t(password.size()) <= openPgpPasswordLimit && !password.view().contains('\0');
}

namespace {

Result<QByteArray> encryptHere(QByteArrayView literal, const SecretBytes& password,
                               OpenPgpArmour armour) {
    Streams<QByteArray> streams(literal);
    rnp_op_encrypt_t op = nullptr;
    if (!streams.ready() || rnp_op_encrypt_create(&op, streams.ffi.get(), streams.input.get(),
                                                  streams.output.get()) != RNP_SUCCESS) {
        return failureOf(OpenPgpFault::failed);
    }
    const EncryptOp encryption(op);
    if (!configured(op, terminated(password), armour) || rnp_op_encrypt_execute(op) != RNP_SUCCESS)
        return failureOf(OpenPgpFault::failed);
    const QByteArray& message = streams.collector.bytes;
    return armour == OpenPgpArmour::armoured ? withCrLf(message) : message;
}

Result<WipedBuffer> decryptHere(QByteArrayView message, const SecretBytes& password) {
    // The library hands text to its output before the integrity check fails.
    Streams<WipedBuffer> streams(message);
    rnp_op_verify_t op = nullptr;
    if (!streams.ready() ||
        rnp_ffi_set_pass_provider(streams.ffi.get(), providePassword,
                                  const_cast<SecretBytes*>(&password)) != RNP_SUCCESS ||
        rnp_op_verify_create(&op, streams.ffi.get(), streams.input.get(), streams.output.get()) !=
            RNP_SUCCESS) {
        return failureOf(OpenPgpFault::failed);
    }
    const VerifyOp verification(op);
    rnp_op_verify_set_flags(op, RNP_VERIFY_IGNORE_SIGS_ON_DECRYPT);
    if (const rnp_result_t result = rnp_op_verify_execute(op); result != RNP_SUCCESS)
        return failureOf(faultOf(result));
    if (!integrityProven(op))
        return failureOf(OpenPgpFault::unprotected);
    return std::move(streams.collector.bytes);
}

} // namespace

// The library's locals keep pieces of the password on the stack it ran on; that
// stack goes when the work is done.
Result<QByteArray> encryptOpenPgp(QByteArrayView literal, const SecretBytes& password,
                                  OpenPgpArmour armour) {
    if (!isUsableOpenPgpPassword(password))
        return failureOf(OpenPgpFault::unusableKey);
    return platform::onWipedStack([&] { return encryptHere(literal, password, armour); });
}

Result<WipedBuffer> decryptOpenPgp(QByteArrayView message, const SecretBytes& password) {
    if (!isUsableOpenPgpPassword(password))
        return failureOf(OpenPgpFault::unusableKey);
    return platform::onWipedStack([&] { return decryptHere(message, password); });
}

QString openPgpFaultText(OpenPgpFault fault) {
    switch (fault) {
    case OpenPgpFault::wrongKey:
        return QStringLiteral("Ключ не подходит к этому сообщению OpenPGP.");
    case OpenPgpFault::damaged:
        return QStringLiteral("Сообщение OpenPGP повреждено или обрезано: его текст не прошёл "
                              "проверку.");
    case OpenPgpFault::unprotected:
        return QStringLiteral("Сообщение OpenPGP не защищено от подмены: в нём нет проверки "
                              "целостности, и его текст мог быть изменён в пути. Такое "
                              "сообщение программа не открывает.");
    case OpenPgpFault::toPublicKey:
        return QStringLiteral("Сообщение OpenPGP зашифровано для открытого ключа, а не ключом-"
                              "паролем. Программа открывает только сообщения, зашифрованные "
                              "паролем (gpg --symmetric).");
    case OpenPgpFault::unusableKey:
        return QStringLiteral("Этот ключ для OpenPGP не годится: в нём больше 255 байт (в UTF-8) "
                              "или есть знак с кодом 0. Выберите ключ короче.");
    case OpenPgpFault::failed:
        break;
    }
    return QStringLiteral("Сообщение OpenPGP составить не удалось.");
}

bool isArmouredOpenPgp(QStringView text) {
    return text.trimmed().startsWith(armourHeader);
}

bool isArmouredOpenPgp(QByteArrayView bytes) {
    return bytes.trimmed().startsWith(QByteArrayView(armourHeader.data(), armourHeader.size()));
}

namespace {

constexpr int passwordPacket = 3;
constexpr int publicKeyPacket = 1;

struct PacketStart {
    int tag = -1;
    qsizetype bodyStart = 0;
    qsizetype bodyLength = -1;
};

qsizetype bigEndian(QByteArrayView bytes, qsizetype at, int count) {
    qsizetype value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

// The first packet's tag and body, in either packet format; tag -1 when the
// bytes begin no packet whose length is told in its header.
PacketStart firstPacket(QByteArrayView bytes) {
    if (bytes.size() < 2 || (std::uint8_t(bytes[0]) & 0x80) == 0)
        return {};
    const auto first = std::uint8_t(bytes[0]);
    if ((first & 0x40) == 0) {
        static constexpr int lengthSizes[] = {1, 2, 4, 0};
        const int size = lengthSizes[first & 3];
        if (size == 0 || bytes.size() < 1 + size)
            return {};
        return {(first >> 2) & 0x0F, 1 + size, bigEndian(bytes, 1, size)};
    }
    const auto length = std::uint8_t(bytes[1]);
    if (length < 192)
        return {first & 0x3F, 2, length};
    if (length < 224 && bytes.size() >= 3)
        return {first & 0x3F, 3, ((length - 192) << 8) + std::uint8_t(bytes[2]) + 192};
    if (length == 255 && bytes.size() >= 6)
        return {first & 0x3F, 6, bigEndian(bytes, 2, 4)};
    return {};
}

bool plausiblePasswordPacket(QByteArrayView body) {
    if (body.size() < 4)
        return false;
    const auto version = std::uint8_t(body[0]);
    if (version != 4)
        return version == 5 || version == 6;
    const auto algorithm = std::uint8_t(body[1]);
    const auto s2kType = std::uint8_t(body[2]);
    return algorithm >= 1 && algorithm <= 13 && (s2kType == 0 || s2kType == 1 || s2kType == 3);
}

} // namespace

// A key-walk text may begin with any byte, so the packet's first fields must
// make sense too before the bytes count as a message.
bool isBinaryOpenPgp(QByteArrayView bytes) {
    const PacketStart packet = firstPacket(bytes);
    if (packet.bodyLength < 4 || packet.bodyStart + packet.bodyLength > bytes.size())
        return false;
    const QByteArrayView body = bytes.sliced(packet.bodyStart, packet.bodyLength);
    if (packet.tag == passwordPacket)
        return plausiblePasswordPacket(body);
    if (packet.tag == publicKeyPacket)
        return body.size() >= 10 && (std::uint8_t(body[0]) == 3 || std::uint8_t(body[0]) == 6);
    return false;
}

} // namespace cipher
