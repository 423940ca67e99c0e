#pragma once

#include <cstddef>
#include <string>

#include "core/Log.h"

namespace pillars::test {

// Lines holding `part` anywhere.
inline std::size_t linesWith(const LogCapture& capture, const std::string& part) {
    std::size_t n = 0;
    for (const std::string& line : capture.texts()) {
        n += line.find(part) != std::string::npos ? 1 : 0;
    }
    return n;
}

}  // namespace pillars::test
