// Telling an OpenPGP message from a key-walk text by its first bytes reads no
// byte past the input, and a verdict of "message" stands whatever follows the
// first packet; armour is known alike in bytes and in the pane's text.
#include "cipher/openpgp_message.h"
#include "support/expect.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz::expect;
    // A copy of its own, so that a read past the end is one past this block.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (cipher::isBinaryOpenPgp(bytes)) {
        expect(cipher::isBinaryOpenPgp(bytes + QByteArray("\0\xff trailing", 11)),
               "bytes after a message's first packet change the verdict");
    }
    if (cipher::isArmouredOpenPgp(QByteArrayView(bytes))) {
        expect(cipher::isArmouredOpenPgp(QString::fromLatin1(bytes)),
               "armour known in bytes is not known in text");
    }
    return 0;
}
