// OpenPGP messages encrypted with a password, as gpg writes and reads them: the
// strong mode beside the key-walk cipher.
#pragma once

#include "platform/result.h"
#include "platform/secret_bytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <cstddef>

namespace cipher {

// The largest count RFC 4880 can encode; fixed, so that every machine makes
// messages equally hard to guess at (the library would calibrate its own).
inline constexpr std::size_t openPgpS2kIterations = 65011712;

enum class OpenPgpArmour { armoured, binary };

// The library takes at most 255 bytes of a password to open a message, and
// none after a byte 0; such a key is refused both ways.
inline constexpr std::size_t openPgpPasswordLimit = 255;
bool isUsableOpenPgpPassword(const platform::SecretBytes& password);

// literal: the message's literal data, written without file name or time, with
// a fresh salt each time. An armoured message's lines end in CR LF.
platform::Result<QByteArray>
encryptOpenPgp(QByteArrayView literal, const platform::SecretBytes& password, OpenPgpArmour armour);

// Gives the literal data only when the message opened with the password and
// passed its integrity check, in memory wiped when it goes; a failure's reason
// tells the user which case it is.
platform::Result<platform::WipedBuffer> decryptOpenPgp(QByteArrayView message,
                                                       const platform::SecretBytes& password);

// The reasons decryptOpenPgp gives, for callers that tell the cases apart.
enum class OpenPgpFault { wrongKey, damaged, unprotected, toPublicKey, unusableKey, failed };
QString openPgpFaultText(OpenPgpFault fault);

// An armoured message: the text, less surrounding white space, begins with its header.
bool isArmouredOpenPgp(QStringView text);
bool isArmouredOpenPgp(QByteArrayView bytes);
// A binary message: its first packet is one that opens a password or public-key
// message, in the old or the new packet format.
bool isBinaryOpenPgp(QByteArrayView bytes);

} // namespace cipher
