/*
 * Converts a key between text and the single-byte codes of a code page. Bytes read from outside go
 * through codesOfUtf8 when all of them form valid UTF-8, and through codesAsTheyAre otherwise; a
 * QString is mapped unit by unit, and utf8Of goes the opposite way. Each result is a SecretBytes
 * given room at the start for the longest outcome. Failures tell a character's position, not the
 * character.
 */
#include "cli/key_codes.h"

#include <cstdint>

namespace cli {

using platform::Failure;
using platform::Result;
using platform::SecretBytes;

namespace {

// One character of UTF-8: length 0 where the bytes are not well-formed UTF-8
// (overlong forms and surrogates included).
struct CodePoint {
    char32_t value = 0;
    int length = 0;
};

// The caller keeps at inside bytes. For example, D0 9A gives 0x10 from the lead byte, then (0x10
// << 6) | 0x1A, which is 0x41A with length 2.
CodePoint codePointAt(QByteArrayView bytes, qsizetype at) {
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (lead < 0x80)
        return {lead, 1};
    CodePoint point;
    std::uint8_t lowest = 0x80;
    std::uint8_t highest = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        point = {char32_t(lead & 0x1F), 2};
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        point = {char32_t(lead & 0x0F), 3};
        // The narrowed range holds for the second byte alone: after E0 it shuts out overlong
        // forms, after ED the surrogates, and below, after F4, values above 0x10FFFF.
        lowest = lead == 0xE0 ? 0xA0 : lowest;
        highest = lead == 0xED ? 0x9F : highest;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        point = {char32_t(lead & 0x07), 4};
        lowest = lead == 0xF0 ? 0x90 : lowest;
        highest = lead == 0xF4 ? 0x8F : highest;
    } else {
        return {};
    }
    // A character cut off by the end of the bytes is malformed, and the loop below must not read
    // past them.
    if (at + point.length > bytes.size())
        return {};
    for (int next = 1; next < point.length; ++next) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + next]);
        if (byte < lowest || byte > highest)
            return {};
        point.value = (point.value << 6) | (byte & 0x3F);
        lowest = 0x80;
        highest = 0xBF;
    }
    return point;
}

Failure codeZeroAt(qsizetype character) {
    return Failure{QStringLiteral("в ключе знак с кодом 0 (знак %1); такой ключ шифр не применит")
                       .arg(character)};
}

// A character takes at least one byte and gives one code, so bytes.size() is room enough.
Result<SecretBytes> codesOfUtf8(QByteArrayView bytes, const platform::CodePage& page) {
    SecretBytes codes(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const CodePoint point = codePointAt(bytes, at);
        at += point.length;
        // Counted from 1 and in characters, not bytes, for the message.
        const qsizetype character = codes.size() + 1;
        if (point.value == 0)
            return codeZeroAt(character);
        // Beyond the basic plane no single-byte code page has a character.
        const bool covered = point.value <= 0xFFFF && page.covers(char16_t(point.value));
        if (!covered) {
            return Failure{QStringLiteral("знака %1 ключа нет в кодовой странице %2; выберите "
                                          "ключ из её знаков")
                               .arg(character)
                               .arg(page.name())};
        }
        codes.append(page.byteOf(char16_t(point.value)));
    }
    return codes;
}

Result<SecretBytes> codesAsTheyAre(QByteArrayView bytes) {
    SecretBytes codes(bytes.size());
    for (const char byte : bytes) {
        if (byte == '\0')
            return codeZeroAt(codes.size() + 1);
        codes.append(static_cast<std::uint8_t>(byte));
    }
    return codes;
}

} // namespace

// One malformed byte makes the whole key count as code page bytes; the two readings are never
// mixed.
Result<SecretBytes> keyCodesOf(QByteArrayView bytes, const platform::CodePage& page) {
    // Qt's check refuses what codePointAt refuses, so codesOfUtf8 meets no fault.
    return bytes.isValidUtf8() ? codesOfUtf8(bytes, page) : codesAsTheyAre(bytes);
}

SecretBytes keyCodesOf(const QString& key, const platform::CodePage& page) {
    SecretBytes codes(key.size());
    for (const QChar unit : key)
        codes.append(page.byteOf(unit.unicode()));
    return codes;
}

// Three bytes per code is the most the branches below write. For example, 0x41A becomes D0 9A and
// 0x20AC becomes E2 82 AC.
SecretBytes utf8Of(const SecretBytes& codes, const platform::CodePage& page) {
    // No character of a single-byte code page lies beyond the basic plane.
    SecretBytes utf8(codes.size() * 3);
    for (const char code : codes.view()) {
        const char16_t unit = page.unitOf(std::uint8_t(code));
        if (unit < 0x80) {
            utf8.append(std::uint8_t(unit));
        } else if (unit < 0x800) {
            utf8.append(std::uint8_t(0xC0 | (unit >> 6)));
            utf8.append(std::uint8_t(0x80 | (unit & 0x3F)));
        } else {
            utf8.append(std::uint8_t(0xE0 | (unit >> 12)));
            utf8.append(std::uint8_t(0x80 | ((unit >> 6) & 0x3F)));
            utf8.append(std::uint8_t(0x80 | (unit & 0x3F)));
        }
    }
    return utf8;
}

} // namespace cli
