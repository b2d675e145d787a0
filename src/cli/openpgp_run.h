// The command line's OpenPGP side: encrypt --openpgp writes messages, and
// decrypt opens every input that holds one. Byte-transparent, as gpg is: the
// input's bytes are the literal data, and decrypt gives them back unchanged.
#pragma once

#include "cipher/openpgp_message.h"
#include "cli/command_line.h"
#include "cli/console.h"

#include <QByteArray>
#include <QString>

namespace cli {

// What the two options, --openpgp and --binary, may not be combined with.
platform::Result<> openPgpConflictIn(const Request& request);

class OpenPgpInputs {
public:
    // key: the run's key as the key-walk cipher reads it. Fails when the
    // password cannot be read.
    static platform::Result<OpenPgpInputs> prepare(const Request& request, Console& console,
                                                   const QString& key);

    // The default key is in the program for everyone to read: no password to
    // encrypt with.
    platform::Result<> keyAllowed() const;
    // The input goes this way, not through the key-walk cipher.
    bool takes(const QByteArray& input) const;
    // The message, or the literal data of one that passed its check.
    platform::Result<QByteArray> transform(const QByteArray& input) const;

private:
    OpenPgpInputs(const Request& request, cipher::SecretBytes password);
    bool isDefaultKey() const;

    const Request* request_;
    cipher::SecretBytes password_;
};

// The password's bytes: a key file's bytes as they are, less one final line
// break, as gpg --passphrase-file reads them; the stored key and a key typed
// at the prompt as their text in UTF-8.
platform::Result<cipher::SecretBytes> openPgpPassword(const Request& request, Console& console,
                                                      const QString& key);

} // namespace cli
