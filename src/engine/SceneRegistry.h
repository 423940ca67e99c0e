#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pillars {

class Engine;

// Makes the objects of a scene and sets their values.
using SceneBuilder = std::function<void(Engine&)>;

struct SceneInfo {
    std::string name;
    int buildPosition = 0;
    SceneBuilder build;
};

// The build list: every scene the game can load, by name and by position.
class SceneRegistry {
public:
    // Throws std::invalid_argument when the name or the position is taken.
    void add(std::string name, int buildPosition, SceneBuilder build);

    const SceneInfo* find(std::string_view name) const;
    const SceneInfo* at(int buildPosition) const;
    // In build order.
    std::vector<const SceneInfo*> all() const;
    std::size_t size() const { return scenes_.size(); }

private:
    std::vector<SceneInfo> scenes_;
};

}  // namespace pillars
