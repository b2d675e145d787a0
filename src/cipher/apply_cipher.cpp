/*
 * XORs each character's code page byte with that of the key character KeyWalk points to, and lets
 * pending events run in between, so key and Running may change from one character to the next.
 */
#include "cipher/apply_cipher.h"

#include "cipher/key_walk.h"

#include <cstdint>

namespace cipher {

namespace {

QChar keyCharacterAt(const QString& key, const QString& startKey, int position) {
    return position <= key.size() ? key[position - 1] : startKey[position - 1];
}

} // namespace

QString ApplyCipher(QString text, const QString& key, bool& Running, const CipherHooks& hooks) {
    const qsizetype textLength = text.size();
    // The walk is sized by this copy, so a position stays within it even when key shrinks during
    // the run.
    const QString startKey = key;
    const auto keyLength = static_cast<int>(startKey.size());
    if (textLength == 0 || keyLength == 0) {
        Running = false;
        return {};
    }
    const platform::CodePage& codePage =
        hooks.codePage ? *hooks.codePage : platform::CodePage::active();
    KeyWalk walk(keyLength, textLength, hooks.generator);

    // The text is this run's own copy, so nothing done while events are
    // processed can move its characters.
    QChar* characters = text.data();
    for (qsizetype i = 0; i < textLength; ++i) {
        hooks.processEvents();
        if (!Running)
            return {};
        const int position = walk.next();
        const std::uint8_t a = codePage.byteOf(keyCharacterAt(key, startKey, position).unicode());
        const std::uint8_t b = codePage.byteOf(characters[i].unicode());
        // Equal codes would give 0, so that character is left alone. Otherwise 0x41 with 0x13
        // becomes 0x52, and 0x52 with 0x13 is 0x41 again.
        if (a != b)
            characters[i] = QChar(codePage.unitOf(a ^ b));
    }
    return text;
}

} // namespace cipher
