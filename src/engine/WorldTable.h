#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ObjectId.h"

namespace pillars {

class Engine;
class GameObject;

// An object's place in its engine: the generation tells an id made for an
// earlier object of the same place from one made for this one.
struct ObjectSlot {
    std::uint32_t generation = 0;
    std::unique_ptr<GameObject> object;
};

// Live engines by world id, so that an id outliving its engine (a static
// instance kept between test cases, say) resolves to nothing. An engine sits
// at its id's place in the table with its objects' places beside it, so
// that reaching an object through its id, which every handle does, is a few
// inline loads. The engine fills its own entry (engine/EngineObjects.cpp).
struct WorldEntry {
    std::uint32_t world = 0;
    Engine* engine = nullptr;
    const std::vector<ObjectSlot>* slots = nullptr;
};

struct WorldTable {
    std::array<WorldEntry, 16> entries{};
    std::uint32_t nextWorld = 1;

    WorldEntry& at(std::uint32_t world) { return entries[world % entries.size()]; }
    const WorldEntry& at(std::uint32_t world) const { return entries[world % entries.size()]; }
};
inline constinit WorldTable engineWorlds;

// The live object an id names, or null once it is gone or its engine is.
inline GameObject* liveObject(ObjectId id) {
    if (id.isNull()) {
        return nullptr;
    }
    const WorldEntry& w = engineWorlds.at(id.world);
    if (w.world != id.world || w.slots == nullptr || id.index >= w.slots->size()) {
        return nullptr;
    }
    const ObjectSlot& slot = (*w.slots)[id.index];
    return slot.generation == id.generation ? slot.object.get() : nullptr;
}

}  // namespace pillars
