// The reseedable generator that fixes where the key walk starts. Its values must
// never change: a text deciphers only with the generator that ciphered it.
#pragma once

namespace cipher {

// For a negative x: a value 0 <= r < 1 that depends on x alone.
float R(double x);

} // namespace cipher
