#pragma once

#include <cstdint>
#include <optional>

namespace pillars {

// The resident set size of this process in bytes (the pages really in
// memory), or nothing where the system does not tell.
std::optional<std::uint64_t> residentBytes();

}  // namespace pillars
