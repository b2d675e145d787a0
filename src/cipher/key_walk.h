// The key position of the cipher, shared by the character run and the code run
// so that both walk the key the same way.
#pragma once

#include <QtGlobal>
#include <functional>

namespace cipher {

// The key position, moving one step per text character and turning round at
// both ends of the key. The start value itself is never used as a position.
class KeyWalk {
public:
    KeyWalk(int keyLength, qsizetype textLength, const std::function<float(double)>& generator);

    // The 1-based position that serves the next text character.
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

    // After the first step the positions repeat with this period.
    static qsizetype period(int keyLength) { return keyLength == 1 ? 1 : 2 * (keyLength - 1); }

private:
    int keyLength_;
    int position_;
    int step_;
};

} // namespace cipher
