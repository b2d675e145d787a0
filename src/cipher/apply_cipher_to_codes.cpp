#include "cipher/apply_cipher_to_codes.h"

#include "cipher/key_walk.h"
#include "platform/secret_bytes.h"

#include <algorithm>

namespace cipher {

namespace {

// Long enough that combining runs over stretches the compiler can vectorise.
constexpr qsizetype shortestRow = 4096;

// The key codes that serve the first characters: whole periods of the walk, so
// that the row serves every later stretch of its length as well.
std::vector<std::uint8_t> keyRow(QByteArrayView keyCodes, qint64 textLength,
                                 const std::function<float(double)>& generator) {
    const auto keyLength = static_cast<int>(keyCodes.size());
    const qsizetype period = KeyWalk::period(keyLength);
    const qsizetype periods = (shortestRow + period - 1) / period;
    std::vector<std::uint8_t> row(std::min<qint64>(textLength, periods * period));
    KeyWalk walk(keyLength, textLength, generator);
    for (std::uint8_t& code : row)
        code = static_cast<std::uint8_t>(keyCodes[walk.next() - 1]);
    return row;
}

// A code equal to its key code stays as it is, so the cipher never makes a 0.
void combine(std::uint8_t* codes, const std::uint8_t* keyCodes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t mixed = codes[i] ^ keyCodes[i];
        codes[i] = mixed == 0 ? codes[i] : mixed;
    }
}

} // namespace

CodeCipher::CodeCipher(QByteArrayView keyCodes, qint64 textLength,
                       const std::function<float(double)>& generator)
    : row_(keyRow(keyCodes, textLength, generator)) {}

// The row holds the key's codes in order.
CodeCipher::~CodeCipher() {
    platform::wipe(row_.data(), row_.size());
}

void CodeCipher::apply(char* codes, qint64 length) {
    auto* data = reinterpret_cast<std::uint8_t*>(codes);
    for (auto left = static_cast<std::size_t>(length); left > 0;) {
        const std::size_t stretch = std::min(left, row_.size() - offset_);
        combine(data, row_.data() + offset_, stretch);
        data += stretch;
        left -= stretch;
        offset_ = (offset_ + stretch) % row_.size();
    }
}

QByteArray applyCipherToCodes(QByteArray codes, QByteArrayView keyCodes,
                              const std::function<float(double)>& generator) {
    if (codes.isEmpty() || keyCodes.isEmpty())
        return {};
    CodeCipher(keyCodes, codes.size(), generator).apply(codes.data(), codes.size());
    return codes;
}

} // namespace cipher
