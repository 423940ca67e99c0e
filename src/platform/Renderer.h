#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bounds.h"
#include "platform/Sprite.h"

namespace pillars {

class Camera;

// An interface element, drawn over the world in screen space: `rect` runs
// from (0, 0) at the bottom left of the screen to (1, 1) at the top right.
struct UiDraw {
    enum class Kind { Image, Text, Button };
    Kind kind = Kind::Image;
    Bounds rect{};
    std::string image;
    std::string text;
    Color color{};
    bool interactable = true;
};

// What one frame shows: the camera, the sprites already in drawing order,
// and the interface elements on top, back to front.
struct FrameView {
    const Camera* camera = nullptr;
    std::vector<const Sprite*> sprites;
    std::vector<UiDraw> ui;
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
