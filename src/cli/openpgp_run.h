// The command line's OpenPGP side: encrypt --openpgp writes messages, and
// decrypt opens every input that holds one. Byte-transparent, as gpg is: the
// input's bytes are the literal data, and decrypt gives them back unchanged.
#pragma once

#include "cipher/openpgp_message.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "platform/secret_bytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace cli {

// A message is made and opened whole in memory: a larger input is refused
// rather than exhausting the machine's.
inline constexpr qint64 openPgpInputLimit = qint64(256) * 1024 * 1024;

// What the two options, --openpgp and --binary, may not be combined with.
platform::Result<> openPgpConflictIn(const Request& request);

// A run's keys from one reading of the key, in wiped memory.
struct RunKeys {
    // The key-walk cipher's codes; none for encrypt --openpgp.
    std::optional<platform::SecretBytes> codes;
    // OpenPGP's password: a key file's bytes as they are, less one final line
    // break, as gpg --passphrase-file reads them; the stored key and a key from
    // standard input as their text in UTF-8. None for encrypt without --openpgp.
    std::optional<platform::SecretBytes> password;
};

// Fails, with a reason ready for the user, when a key the run needs cannot be
// read or is refused (for encrypt --openpgp, a password OpenPGP cannot take).
platform::Result<RunKeys> obtainRunKeys(const Request& request, Console& console);

// The default key is in the program for everyone to read: no password to
// encrypt with.
platform::Result<> openPgpKeyAllowed(const platform::SecretBytes& password);

class OpenPgpRun {
public:
    OpenPgpRun(const Request& request, const std::optional<platform::SecretBytes>& password)
        : request_(request), password_(password) {}

    // Whether decrypt takes an input that begins with these bytes this way,
    // not through the key-walk cipher.
    static bool takes(QByteArrayView start);
    platform::Result<QByteArray> encrypt(QByteArrayView literal) const;
    // The literal data of a message that passed its check.
    platform::Result<platform::WipedBuffer> decrypt(QByteArrayView message) const;

private:
    const Request& request_;
    const std::optional<platform::SecretBytes>& password_;
};

} // namespace cli
