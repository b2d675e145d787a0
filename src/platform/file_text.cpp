#include "platform/file_text.h"

#include "platform/code_page.h"

#include <QStringDecoder>
#include <algorithm>

namespace platform {

namespace {

const QByteArray byteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool beyondAscii(const QByteArray& bytes) {
    return std::any_of(bytes.cbegin(), bytes.cend(),
                       [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
}

} // namespace

// Qt's check refuses overlong forms, encoded surrogates and codes past
// U+10FFFF, so a text it accepts encodes back to the same bytes. It stops at
// the first fault, which in the cipher's texts comes at once.
FileText decodeFileText(const QByteArray& bytes, Detection detection) {
    if (detection == Detection::utf8OrCodePage && beyondAscii(bytes) && bytes.isValidUtf8()) {
        // The decoder drops only a leading mark, so a second one stays in the text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return {decoder.decode(bytes),
                bytes.startsWith(byteOrderMark) ? FileEncoding::utf8WithMark : FileEncoding::utf8};
    }
    return {CodePage::active().decode(bytes), FileEncoding::codePage};
}

QByteArray encodeFileText(const QString& text, FileEncoding encoding) {
    switch (encoding) {
    case FileEncoding::utf8:
        return text.toUtf8();
    case FileEncoding::utf8WithMark:
        return byteOrderMark + text.toUtf8();
    case FileEncoding::codePage:
        break;
    }
    return CodePage::active().encode(text);
}

} // namespace platform
