#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/NamedEntry.h"
#include "core/Vec.h"
#include "engine/Component.h"

namespace pillars {

// A material's texture properties: which picture, and where it is offset
// (in fractions of the texture; a repeating texture wraps).
class Material {
public:
    // Found by the name as given, with no text made for it: the scrolling
    // ground sets its offset every frame of a walk. A text is made only for
    // a property new to the material.
    Vec2 textureOffset(std::string_view property) const {
        auto it = offsets_.find(property);
        return it == offsets_.end() ? Vec2{} : it->second;
    }
    void setTextureOffset(std::string_view property, Vec2 offset) { entryNamed(offsets_, property) = offset; }

private:
    std::map<std::string, Vec2, std::less<>> offsets_;
};

// A textured strip in the world that runs across the whole view: its bottom
// edge lies on the object's y, it is `tileSize.y` high, and its picture
// repeats every `tileSize.x` along x from the object's x, moved on by the
// material's offset under `offsetProperty` (in tiles). It is drawn among the
// sprites by `order`, then depth, like a sprite.
class MeshRenderer : public ComponentBase<MeshRenderer> {
public:
    Material& material() { return material_; }
    const Material& material() const { return material_; }

    const std::string& image() const { return image_; }
    void setImage(std::string image) { image_ = std::move(image); }
    Vec2 tileSize() const { return tileSize_; }
    void setTileSize(Vec2 size) { tileSize_ = size; }
    int order() const { return order_; }
    void setOrder(int order) { order_ = order; }
    const std::string& offsetProperty() const { return offsetProperty_; }
    void setOffsetProperty(std::string property) { offsetProperty_ = std::move(property); }

    void awake() override;
    void onDestroy() override;

private:
    Material material_;
    std::string image_;
    Vec2 tileSize_{4.0f, 1.0f};
    int order_ = 0;
    std::string offsetProperty_ = "_MainTex";
};

}  // namespace pillars
