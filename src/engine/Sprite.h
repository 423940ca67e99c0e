#pragma once

#include <cstdint>
#include <string>

#include "core/Bounds.h"
#include "core/Vec.h"
#include "engine/Component.h"

namespace pillars {

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    friend constexpr bool operator==(Color, Color) = default;
};

// A picture in the world: a size in world units at scale 1, and a pivot
// given as a fraction of that size ((0.5, 0) is the middle of the bottom
// edge). Its world box follows the object's position, rotation and scale.
class Sprite : public ComponentBase<Sprite> {
public:
    Sprite() = default;
    Sprite(Vec2 size, Vec2 pivot) : size_(size), pivot_(pivot) {}

    Vec2 size() const { return size_; }
    void setSize(Vec2 size) {
        size_ = size;
        kept_.known = false;
    }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 pivot) {
        pivot_ = pivot;
        kept_.known = false;
    }

    // Which picture the renderer draws; the art is the renderer's.
    const std::string& image() const { return image_; }
    void setImage(std::string image) { image_ = std::move(image); }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    // Higher orders draw on top; ties go by depth (z), nearer on top.
    int order() const { return order_; }
    void setOrder(int order) { order_ = order; }

    void awake() override;
    void onDestroy() override;

    // The four corners in the world, counterclockwise from bottom left.
    void worldCorners(Vec2 out[4]) const;
    // Kept until the transform's world values or the size or pivot change:
    // a stick's far end is asked for every frame and moves in few of them.
    Bounds worldBounds() const;

private:
    struct KeptBounds {
        KeptBounds() = default;
        // A copy (a template's, say) sits on another transform: it works
        // its own box out.
        KeptBounds(const KeptBounds& /*other*/) {}
        KeptBounds& operator=(const KeptBounds& /*other*/) {
            known = false;
            return *this;
        }
        Bounds bounds{};
        std::uint64_t worldVersion = 0;
        bool known = false;
    };

    Vec2 size_{1, 1};
    Vec2 pivot_{0.5f, 0.5f};
    std::string image_;
    Color color_{};
    int order_ = 0;
    mutable KeptBounds kept_;
};

}  // namespace pillars
