#pragma once

#include <cstdint>
#include <cstring>

namespace pillars {

// A float's bits, to tell -0 from 0 and one NaN from another. What
// std::bit_cast does, which the web build's standard library lacks.
inline std::uint32_t floatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace pillars
