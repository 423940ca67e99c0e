#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Vec.h"

namespace pillars {

// A material's texture properties: which picture, and where it is offset
// (in fractions of the texture; a repeating texture wraps).
class Material {
public:
    Vec2 textureOffset(std::string_view property) const {
        auto it = offsets_.find(std::string(property));
        return it == offsets_.end() ? Vec2{} : it->second;
    }
    void setTextureOffset(std::string_view property, Vec2 offset) { offsets_[std::string(property)] = offset; }

private:
    std::map<std::string, Vec2, std::less<>> offsets_;
};

// A textured strip in the world (the foreground), drawn with its material.
class MeshRenderer : public ComponentBase<MeshRenderer> {
public:
    Material& material() { return material_; }
    const Material& material() const { return material_; }

private:
    Material material_;
};

}  // namespace pillars
