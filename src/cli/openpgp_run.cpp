#include "cli/openpgp_run.h"

#include "build_settings.h"
#include "cli/key_source.h"

#include <sys/mman.h>
#include <unistd.h>

namespace cli {

using platform::Failure;
using platform::Result;

namespace {

QString defaultKeyRefusal() {
    return QStringLiteral(
        "ключ по умолчанию записан в самой программе, и прочесть его может каждый: для OpenPGP "
        "он не годится. Укажите свой ключ в --key-file или задайте его в окне программы");
}

// The library's parser writes its log to standard error whatever it is told;
// the user should see only our one line. The command line has no other thread
// that could write meanwhile.
class LibraryLogHidden {
public:
    LibraryLogHidden() : saved_(::dup(STDERR_FILENO)) {
        const int sink = ::memfd_create("openpgp-log", MFD_CLOEXEC);
        hidden_ = saved_ >= 0 && sink >= 0 && ::dup2(sink, STDERR_FILENO) >= 0;
        if (sink >= 0)
            ::close(sink);
    }
    ~LibraryLogHidden() {
        if (hidden_)
            ::dup2(saved_, STDERR_FILENO);
        if (saved_ >= 0)
            ::close(saved_);
    }
    LibraryLogHidden(const LibraryLogHidden&) = delete;
    LibraryLogHidden& operator=(const LibraryLogHidden&) = delete;

private:
    int saved_;
    bool hidden_ = false;
};

cipher::SecretBytes wiped(QByteArray& bytes) {
    cipher::SecretBytes secret = cipher::secretBytes(bytes);
    bytes.fill('\0');
    return secret;
}

} // namespace

Result<> openPgpConflictIn(const Request& request) {
    if (request.openPgp && request.decrypting) {
        return Failure{
            QStringLiteral("--openpgp только для encrypt: decrypt сам узнаёт сообщение OpenPGP")};
    }
    if (request.binary && !request.openPgp)
        return Failure{QStringLiteral("--binary указывается только вместе с --openpgp")};
    return {};
}

Result<cipher::SecretBytes> openPgpPassword(const Request& request, Console& console,
                                            const QString& key) {
    if (!request.keyFile || *request.keyFile == standardStream) {
        QByteArray utf8 = key.toUtf8();
        return wiped(utf8);
    }
    Result<QByteArray> bytes = keyFileBytes(*request.keyFile, console);
    if (!bytes)
        return bytes.failure();
    if (bytes->endsWith('\n'))
        bytes->chop(1);
    return wiped(*bytes);
}

Result<OpenPgpInputs> OpenPgpInputs::prepare(const Request& request, Console& console,
                                             const QString& key) {
    Result<cipher::SecretBytes> password = openPgpPassword(request, console, key);
    if (!password)
        return password.failure();
    if (!cipher::isUsableOpenPgpPassword(*password))
        return Failure{cipher::openPgpFaultText(cipher::OpenPgpFault::unusableKey)};
    return OpenPgpInputs(request, std::move(*password));
}

OpenPgpInputs::OpenPgpInputs(const Request& request, cipher::SecretBytes password)
    : request_(&request), password_(std::move(password)) {}

bool OpenPgpInputs::isDefaultKey() const {
    return password_ == cipher::secretBytes(QByteArrayView(build_settings::DefaultKey));
}

Result<> OpenPgpInputs::keyAllowed() const {
    if (request_->openPgp && isDefaultKey())
        return Failure{defaultKeyRefusal()};
    return {};
}

bool OpenPgpInputs::takes(const QByteArray& input) const {
    if (!request_->decrypting)
        return request_->openPgp;
    return cipher::isArmouredOpenPgp(QByteArrayView(input)) || cipher::isBinaryOpenPgp(input);
}

Result<QByteArray> OpenPgpInputs::transform(const QByteArray& input) const {
    if (isDefaultKey())
        return Failure{defaultKeyRefusal()};
    const LibraryLogHidden quiet;
    if (!request_->decrypting) {
        return cipher::encryptOpenPgp(input, password_,
                                      request_->binary ? cipher::OpenPgpArmour::binary
                                                       : cipher::OpenPgpArmour::armoured);
    }
    Result<cipher::SecretBytes> literal = cipher::decryptOpenPgp(input, password_);
    if (!literal)
        return literal.failure();
    return QByteArray(literal->data(), qsizetype(literal->size()));
}

} // namespace cli
