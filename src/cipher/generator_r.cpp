/*
 * Folds the float bits of x into 24 bits, makes one linear congruential step and scales the state
 * to below 1.
 */
#include "cipher/generator_r.h"

#include <bit>
#include <cstdint>

namespace cipher {

float R(double x) {
    constexpr std::uint64_t mask = 0xFFFFFF;
    const std::uint64_t seed = std::bit_cast<std::uint32_t>(static_cast<float>(x));
    std::uint64_t state = (seed + (seed >> 24)) & mask;
    state = (state * 0x43FD43FD + 0xC39EC3) & mask;
    return static_cast<float>(state) / 16777216.0f;
}

} // namespace cipher
