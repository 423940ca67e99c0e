#pragma once

#include <string>

#include "core/Bounds.h"
#include "engine/Component.h"
#include "engine/Sprite.h"

namespace pillars {

// An interface picture: shows one sprite (by name) in a screen rectangle.
class Image : public ComponentBase<Image> {
public:
    Image() = default;
    explicit Image(std::string sprite) : sprite_(std::move(sprite)) {}

    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string sprite) { sprite_ = std::move(sprite); }
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    Bounds rect() const { return rect_; }
    void setRect(Bounds rect) { rect_ = rect; }
    // A backdrop: drawn before the world instead of over it.
    bool behindWorld() const { return behindWorld_; }
    void setBehindWorld(bool behind) { behindWorld_ = behind; }

    void awake() override;
    void onDestroy() override;

private:
    std::string sprite_;
    Color color_{};
    Bounds rect_{{0, 0}, {1, 1}};
    bool behindWorld_ = false;
};

}  // namespace pillars
