#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/RealText.h"

namespace pillars {

// Numbers as every command reads them from its arguments: no blanks, no
// hex, no locale, and nothing after the number, so that each bad value gets
// a message of the command's own.

// A finite real: NaN and "inf" never slip through.
inline std::optional<double> parseReal(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = readReal(text.data(), end, value);
    if (ec != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A number from 0 to 1: a chance or a share.
inline std::optional<double> parseShare(std::string_view text) {
    std::optional<double> value = parseReal(text);
    if (!value || *value < 0.0 || *value > 1.0) {
        return std::nullopt;
    }
    return value;
}

// A whole number that fits in T.
template <class T>
std::optional<T> parseWhole(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    T value{};
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace pillars
