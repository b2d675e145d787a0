#include "cipher/apply_cipher_to_codes.h"

#include "cipher/key_walk.h"
#include "platform/secret_bytes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cipher {

namespace {

// Long enough that combining runs over stretches the compiler can vectorise.
constexpr qsizetype shortestRow = 4096;

// The key codes that serve the first characters: whole periods of the walk, so
// that the row serves every later stretch of its length as well.
std::vector<std::uint8_t> keyRow(QByteArrayView keyCodes, qsizetype textLength,
                                 const std::function<float(double)>& generator) {
    const auto keyLength = static_cast<int>(keyCodes.size());
    const qsizetype period = KeyWalk::period(keyLength);
    const qsizetype periods = (shortestRow + period - 1) / period;
    std::vector<std::uint8_t> row(std::min(textLength, periods * period));
    KeyWalk walk(keyLength, textLength, generator);
    for (std::uint8_t& code : row)
        code = static_cast<std::uint8_t>(keyCodes[walk.next() - 1]);
    return row;
}

// A code equal to its key code stays as it is, so the cipher never makes a 0.
void combine(std::uint8_t* codes, const std::uint8_t* keyCodes, qsizetype length) {
    for (qsizetype i = 0; i < length; ++i) {
        const std::uint8_t mixed = codes[i] ^ keyCodes[i];
        codes[i] = mixed == 0 ? codes[i] : mixed;
    }
}

} // namespace

QByteArray applyCipherToCodes(QByteArray codes, QByteArrayView keyCodes,
                              const std::function<float(double)>& generator) {
    const qsizetype textLength = codes.size();
    if (textLength == 0 || keyCodes.isEmpty())
        return {};
    std::vector<std::uint8_t> row = keyRow(keyCodes, textLength, generator);
    auto* data = reinterpret_cast<std::uint8_t*>(codes.data());
    for (qsizetype start = 0; start < textLength; start += qsizetype(row.size()))
        combine(data + start, row.data(), std::min(qsizetype(row.size()), textLength - start));
    // The row holds the key's codes in order.
    platform::wipe(row.data(), row.size());
    return codes;
}

} // namespace cipher
