#pragma once

#include <stdexcept>
#include <string>

namespace pillars {

// Thrown when game code reaches through a reference whose target is gone.
class MissingObjectError : public std::runtime_error {
public:
    explicit MissingObjectError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace pillars
