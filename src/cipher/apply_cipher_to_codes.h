// The cipher over a text's codes in the code page, for callers with the whole
// text at hand and nobody to keep live: files far longer than a pane.
#pragma once

#include "cipher/generator_r.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace cipher {

// What ApplyCipher gives for a text and key whose codes these are, as codes: no
// event processing, no stop, the key the same throughout. "" when either is empty.
QByteArray applyCipherToCodes(QByteArray codes, QByteArrayView keyCodes,
                              const std::function<float(double)>& generator = R);

} // namespace cipher
