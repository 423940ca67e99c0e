#pragma once

#include <cstdint>
#include <functional>

namespace pillars {

// Names a scene object without owning it. The generation changes every time
// a slot is reused, so an id kept after its object was destroyed never
// reaches a newer object; `world` names the engine that made it.
struct ObjectId {
    std::uint32_t world = 0;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    constexpr bool isNull() const { return generation == 0; }
    friend constexpr bool operator==(ObjectId, ObjectId) = default;
};

struct ObjectIdHash {
    std::size_t operator()(ObjectId id) const noexcept {
        std::uint64_t v = (static_cast<std::uint64_t>(id.world) << 48) ^
                          (static_cast<std::uint64_t>(id.generation) << 24) ^ id.index;
        return std::hash<std::uint64_t>{}(v);
    }
};

}  // namespace pillars
