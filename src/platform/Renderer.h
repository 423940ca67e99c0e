#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bounds.h"
#include "platform/Sprite.h"

namespace pillars {

class Camera;

// What one frame shows: the camera and the sprites, already in drawing order.
struct FrameView {
    const Camera* camera = nullptr;
    std::vector<const Sprite*> sprites;
};

// Where frames go: a window, or nowhere in headless runs.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void render(const FrameView& view) = 0;
};

// Draws nothing; counts what it was given, for tests and the simulator.
class HeadlessRenderer : public Renderer {
public:
    void render(const FrameView& view) override {
        ++frames_;
        lastSpriteCount_ = view.sprites.size();
    }
    std::uint64_t frames() const { return frames_; }
    std::size_t lastSpriteCount() const { return lastSpriteCount_; }

private:
    std::uint64_t frames_ = 0;
    std::size_t lastSpriteCount_ = 0;
};

}  // namespace pillars
