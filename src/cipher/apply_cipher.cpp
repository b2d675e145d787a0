#include "cipher/apply_cipher.h"

#include <cmath>
#include <cstdint>

namespace cipher {

namespace {

// The key position, moving one step per text character and turning round at
// both ends of the key. The start value itself is never used as a position.
class KeyWalk {
public:
    KeyWalk(int keyLength, qsizetype textLength, const std::function<float(double)>& generator)
        : keyLength_(keyLength) {
        if (keyLength == 1) {
            position_ = 1;
            step_ = 0;
            return;
        }
        const double x = static_cast<double>(-keyLength) / static_cast<double>(textLength);
        position_ = static_cast<int>(std::floor(static_cast<double>(keyLength + 2) * generator(x)));
        step_ = std::floor(2.0 * generator(x)) == 0 ? 1 : -1;
        if (position_ == keyLength + 1)
            step_ = -1;
        if (position_ == 0)
            step_ = 1;
    }

    int next() {
        if (keyLength_ > 1) {
            if (position_ == keyLength_)
                step_ = -1;
            if (position_ == 1)
                step_ = 1;
            position_ += step_;
        }
        return position_;
    }

private:
    int keyLength_;
    int position_;
    int step_;
};

QChar keyCharacterAt(const QString& key, const QString& startKey, int position) {
    return position <= key.size() ? key[position - 1] : startKey[position - 1];
}

} // namespace

QString ApplyCipher(QString text, const QString& key, bool& Running, const CipherHooks& hooks) {
    const qsizetype textLength = text.size();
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
        if (a != b)
            characters[i] = QChar(codePage.unitOf(a ^ b));
    }
    return text;
}

} // namespace cipher
