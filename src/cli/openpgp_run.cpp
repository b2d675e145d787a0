/*
 * Gets a run's key in the forms its ciphers need and wraps the OpenPGP calls of the cipher
 * library. The key is read first, by obtainRunKeys, and the password it yields is what an
 * OpenPgpRun then refers to for encrypting or decrypting. Failures travel back as values, so a
 * message can be printed after the library's log has stopped being diverted. A password equal to
 * the built-in key is refused by openPgpKeyAllowed and again inside decrypt, but encrypt itself
 * makes no such check, so its caller has to ask first.
 */
#include "cli/openpgp_run.h"

#include "build_settings.h"
#include "cli/key_codes.h"
#include "cli/key_source.h"
#include "platform/code_page.h"

#include <sys/mman.h>
#include <unistd.h>

namespace cli {

using platform::Failure;
using platform::Result;
using platform::SecretBytes;

namespace {

Failure defaultKeyRefusal() {
    return Failure{QStringLiteral(
        "ключ по умолчанию записан в самой программе, и прочесть его может каждый: для OpenPGP "
        "он не годится. Укажите свой ключ в --key-file или задайте его в окне программы")};
}

// The library's parser writes its log to standard error whatever it is told;
// the user should see only our one line. The command line has no other thread
// that could write meanwhile.
class LibraryLogHidden {
public:
    // Keeps a second descriptor for the real standard error, the one way back once descriptor 2 is
    // redirected.
    LibraryLogHidden() : saved_(::dup(STDERR_FILENO)) {
        const int sink = ::memfd_create("openpgp-log", MFD_CLOEXEC);
        // True only when both descriptors exist and the switch worked. If any step fails the log
        // stays visible and the work goes on. While it is true, the program's own writes to
        // descriptor 2 vanish too, so nothing should be reported within this object's lifetime.
        hidden_ = saved_ >= 0 && sink >= 0 && ::dup2(sink, STDERR_FILENO) >= 0;
        // Descriptor 2 now refers to the memory file itself, so the first descriptor is no longer
        // needed.
        if (sink >= 0)
            ::close(sink);
    }
    ~LibraryLogHidden() {
        // Restoring comes before closing saved_, which is the source of the copy.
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

// gpg --passphrase-file drops the line break that ends a file, nothing more.
Result<SecretBytes> passwordOfFile(const QString& path, QByteArrayView bytes) {
    // One break at most: "abc\n\n" gives "abc\n", and "abc\r\n" keeps its "\r".
    const QByteArrayView password = bytes.endsWith('\n') ? bytes.chopped(1) : bytes;
    if (password.isEmpty())
        return emptyKey(path);
    return SecretBytes::copyOf(password);
}

bool isDefaultKey(const SecretBytes& password) {
    return password.view() == QByteArrayView(build_settings::DefaultKey);
}

// Encrypting with --openpgp needs the password alone, plain encrypting the codes alone, and
// decrypting both, because the kind of input decides which one is used. A named file gives the
// password from its raw bytes; in the other cases the codes come first and the password is made
// from them.
Result<RunKeys> readRunKeys(const Request& request, Console& console) {
    const bool needsCodes = !request.openPgp;
    const bool needsPassword = request.openPgp || request.decrypting;
    RunKeys keys;
    // A named file is read once for both: it may be a pipe.
    if (needsPassword && request.keyFile && *request.keyFile != standardStream) {
        Result<SecretBytes> bytes = keyFileBytes(*request.keyFile, console);
        if (!bytes)
            return bytes.failure();
        // The password is copied from a view of bytes, so this must precede the move of bytes into
        // keyCodesOfFile below.
        Result<SecretBytes> password = passwordOfFile(*request.keyFile, bytes->view());
        if (!password)
            return password.failure();
        keys.password = std::move(*password);
        if (needsCodes) {
            Result<SecretBytes> codes = keyCodesOfFile(*request.keyFile, std::move(*bytes));
            if (!codes)
                return codes.failure();
            keys.codes = std::move(*codes);
        }
        return keys;
    }
    Result<SecretBytes> codes = obtainKey(request, console);
    if (!codes)
        return codes.failure();
    // The conversion reads codes and so has to run before they are moved into keys.
    if (needsPassword)
        keys.password = utf8Of(*codes, platform::CodePage::active());
    if (needsCodes)
        keys.codes = std::move(*codes);
    return keys;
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

Result<RunKeys> obtainRunKeys(const Request& request, Console& console) {
    Result<RunKeys> keys = readRunKeys(request, console);
    // The password is present here: readRunKeys fills it whenever openPgp is set and the reading
    // succeeded.
    if (keys && request.openPgp && !cipher::isUsableOpenPgpPassword(*keys->password))
        return Failure{cipher::openPgpFaultText(cipher::OpenPgpFault::unusableKey)};
    return keys;
}

Result<> openPgpKeyAllowed(const SecretBytes& password) {
    if (isDefaultKey(password))
        return defaultKeyRefusal();
    return {};
}

bool OpenPgpRun::takes(QByteArrayView start) {
    return cipher::isArmouredOpenPgp(start) || cipher::isBinaryOpenPgp(start);
}

Result<QByteArray> OpenPgpRun::encrypt(QByteArrayView literal) const {
    const LibraryLogHidden quiet;
    return cipher::encryptOpenPgp(literal, *password_,
                                  request_.binary ? cipher::OpenPgpArmour::binary
                                                  : cipher::OpenPgpArmour::armoured);
}

Result<platform::WipedBuffer> OpenPgpRun::decrypt(QByteArrayView message) const {
    // Refused before the library is called, whatever the message holds.
    if (isDefaultKey(*password_))
        return defaultKeyRefusal();
    const LibraryLogHidden quiet;
    return cipher::decryptOpenPgp(message, *password_);
}

} // namespace cli
