#include "engine/SceneRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace pillars {

void SceneRegistry::add(std::string name, int buildPosition, SceneBuilder build) {
    if (find(name) != nullptr) {
        throw std::invalid_argument("scene \"" + name + "\" is already in the build list");
    }
    if (at(buildPosition) != nullptr) {
        throw std::invalid_argument("build position " + std::to_string(buildPosition) + " is already taken");
    }
    scenes_.push_back(SceneInfo{std::move(name), buildPosition, std::move(build)});
}

const SceneInfo* SceneRegistry::find(std::string_view name) const {
    auto it =
        std::find_if(scenes_.begin(), scenes_.end(), [&](const SceneInfo& s) { return s.name == name; });
    return it == scenes_.end() ? nullptr : &*it;
}

const SceneInfo* SceneRegistry::at(int buildPosition) const {
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [&](const SceneInfo& s) { return s.buildPosition == buildPosition; });
    return it == scenes_.end() ? nullptr : &*it;
}

std::vector<const SceneInfo*> SceneRegistry::all() const {
    std::vector<const SceneInfo*> out;
    for (const SceneInfo& s : scenes_) {
        out.push_back(&s);
    }
    std::sort(out.begin(), out.end(),
              [](const SceneInfo* a, const SceneInfo* b) { return a->buildPosition < b->buildPosition; });
    return out;
}

}  // namespace pillars
