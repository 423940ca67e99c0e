#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pillars {

// The pictures the hero can wear, by the index the hero buttons pass and
// "Player" keeps; the run and the menu show the same ones.
inline constexpr std::array<std::string_view, 4> heroLooks{"hero", "hero-1", "hero-2", "hero-3"};

// The stick's pictures: 0 the plain one, 1 to 5 the store's sticks.
inline constexpr std::array<std::string_view, 6> stickLooks{"stick",   "stick-1", "stick-2",
                                                            "stick-3", "stick-4", "stick-5"};

// The flat ground strip, "ground": its ground lies this far up the strip,
// in strip heights from its bottom, with only grass above.
inline constexpr float groundSurface = 0.58f;

// An index that names no look wears the first one.
inline std::string heroLookFor(std::int32_t index) {
    bool known = index >= 0 && static_cast<std::size_t>(index) < heroLooks.size();
    return std::string(heroLooks[known ? static_cast<std::size_t>(index) : 0]);
}

inline std::string stickLookFor(std::int32_t index) {
    bool known = index >= 0 && static_cast<std::size_t>(index) < stickLooks.size();
    return std::string(stickLooks[known ? static_cast<std::size_t>(index) : 0]);
}

}  // namespace pillars
