#pragma once

// Reading and writing real numbers as text: with std::from_chars and
// std::to_chars where the standard library has them for floating point,
// else (the libc++ of the web build's compiler) with the C library's strtod
// and snprintf made to behave the same way. Either way: no locale, no
// blanks, no '+', no hex, and the reader says where it stopped. The C
// library's form is in `cLibraryText`, compiled everywhere so that the
// tests hold it to the standard one.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

namespace pillars {

namespace cLibraryText {

template <class T>
std::from_chars_result readReal(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    auto digit = [](char c) {
        return c >= '0' && c <= '9';
    };
    auto letter = [](char c) {
        return c == 'i' || c == 'I' || c == 'n' || c == 'N';
    };
    bool starts = p != last && (digit(*p) || letter(*p) || (*p == '.' && p + 1 != last && digit(p[1])));
    if (!starts) {
        return {first, std::errc::invalid_argument};
    }
    // strtod would read "0x.." as hex, where the standard reader stops after the 0.
    if (*p == '0' && p + 1 != last && (p[1] == 'x' || p[1] == 'X')) {
        value = *first == '-' ? T(-0.0) : T(0.0);
        return {p + 1, std::errc()};
    }
    std::string text(first, last);
    char* stop = nullptr;
    // Each type read by its own function: a double rounded again to a float
    // could land one step off.
    T read{};
    if constexpr (std::is_same_v<T, float>) {
        read = std::strtof(text.c_str(), &stop);
    } else {
        read = static_cast<T>(std::strtod(text.c_str(), &stop));
    }
    if (stop == text.c_str()) {
        return {first, std::errc::invalid_argument};
    }
    const char* end = first + (stop - text.c_str());
    // Out of range as the standard reader says it: digits too large for the
    // type, or too small to leave anything but zero. A value among the
    // smallest (subnormal) ones is no fault.
    if (digit(*p) || *p == '.') {
        bool nonZero = false;
        for (const char* q = p; q != end && (digit(*q) || *q == '.'); ++q) {
            nonZero = nonZero || (*q >= '1' && *q <= '9');
        }
        if (std::isinf(read) || (read == T(0) && nonZero)) {
            return {end, std::errc::result_out_of_range};
        }
    }
    value = read;
    return {end, std::errc()};
}

// The shortest fixed-notation text that reads back as the same value.
template <class T>
std::to_chars_result writeRealFixed(char* first, char* last, T value) {
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else {
        // Fewest decimals first: the first text that reads back is the shortest.
        char buffer[1200];
        for (int decimals = 0; decimals <= 1100; ++decimals) {
            std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
            if (static_cast<T>(std::strtod(buffer, nullptr)) == value) {
                break;
            }
        }
        text = buffer;
    }
    if (static_cast<std::size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    for (char c : text) {
        *first++ = c;
    }
    return {first, std::errc()};
}

}  // namespace cLibraryText

#if defined(__cpp_lib_to_chars)

template <class T>
std::from_chars_result readReal(const char* first, const char* last, T& value) {
    return std::from_chars(first, last, value, std::chars_format::general);
}

template <class T>
std::to_chars_result writeRealFixed(char* first, char* last, T value) {
    return std::to_chars(first, last, value, std::chars_format::fixed);
}

#else

using cLibraryText::readReal;
using cLibraryText::writeRealFixed;

#endif

}  // namespace pillars
