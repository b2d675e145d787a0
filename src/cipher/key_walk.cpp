/*
 * Draws the walk's start and first direction, both from the ratio of key length to text length.
 */
#include "cipher/key_walk.h"

#include <cmath>

namespace cipher {

KeyWalk::KeyWalk(int keyLength, qsizetype textLength, const std::function<float(double)>& generator)
    : keyLength_(keyLength) {
    if (keyLength == 1) {
        position_ = 1;
        step_ = 0;
        return;
    }
    const double x = static_cast<double>(-keyLength) / static_cast<double>(textLength);
    // A key of 5 gives 0 to 6; from 0 or 6, just outside the key, the step is set to lead inward.
    position_ = static_cast<int>(std::floor(static_cast<double>(keyLength + 2) * generator(x)));
    step_ = std::floor(2.0 * generator(x)) == 0 ? 1 : -1;
    if (position_ == keyLength + 1)
        step_ = -1;
    if (position_ == 0)
        step_ = 1;
}

} // namespace cipher
