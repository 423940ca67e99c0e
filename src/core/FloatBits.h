#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pillars {

// A float's bits, to tell -0 from 0 and one NaN from another. What
// std::bit_cast does, which the web build's standard library lacks.
inline std::uint32_t floatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Whether two values made of floats (a float, a vector, a rotation) hold the
// same bits. For skipping work only, where a value set or asked for again
// "as it was" must leave everything as the work would have: -0 equals 0 and
// a NaN equals nothing as numbers, but what is worked out from them differs
// in its bits (a sign, a rotation, a quotient's infinity), and a session
// played again must come out the same byte for byte. Numbers are compared
// with ==; a value is the same as it was only to the bit.
template <class T>
bool sameBits(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0,
                  "floats, or a struct of floats with no padding");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace pillars
