// What the command line asks for, and the help that explains it.
#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace cli {

struct Request {
    enum class Kind { cipher, help, version };
    Kind kind = Kind::cipher;
    // decrypt rather than encrypt: the same for the key-walk cipher, not for OpenPGP.
    bool decrypting = false;
    // encrypt writes OpenPGP messages, armoured unless binary.
    bool openPgp = false;
    bool binary = false;
    // "-" is standard input; none means the stored key.
    std::optional<QString> keyFile;
    // "-" is standard output.
    QString output = QStringLiteral("-");
    std::optional<QString> outputDir;
    bool force = false;
    bool allowNul = false;
    // "-" is standard input.
    QStringList inputs;
};

inline const QString standardStream = QStringLiteral("-");

// Fails, telling the user why, when the arguments (without the program's name)
// do not form a request.
platform::Result<Request> parseCommandLine(const QStringList& arguments);

QString helpText();

} // namespace cli
