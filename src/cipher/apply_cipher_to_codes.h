// The cipher over a text's codes in the code page, for callers with nobody to
// keep live: files far longer than a pane, whole or piece by piece.
#pragma once

#include "cipher/generator_r.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <vector>

namespace cipher {

// What ApplyCipher gives for a text and key whose codes these are, as codes: no
// event processing, no stop, the key the same throughout. "" when either is empty.
QByteArray applyCipherToCodes(QByteArray codes, QByteArrayView keyCodes,
                              const std::function<float(double)>& generator = R);

// The same cipher over a text of known length that arrives in pieces: the walk
// depends on the whole length, each piece goes on where the last one ended.
class CodeCipher {
public:
    // keyCodes must not be empty.
    CodeCipher(QByteArrayView keyCodes, qint64 textLength,
               const std::function<float(double)>& generator = R);
    ~CodeCipher();
    CodeCipher(const CodeCipher&) = delete;
    CodeCipher& operator=(const CodeCipher&) = delete;

    // The next length codes of the text, changed in place.
    void apply(char* codes, qint64 length);

private:
    std::vector<std::uint8_t> row_;
    std::size_t offset_ = 0;
};

} // namespace cipher
