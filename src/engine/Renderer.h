#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bounds.h"
#include "engine/Animator.h"
#include "engine/Sprite.h"

namespace pillars {

class Camera;
class MeshRenderer;

// An interface element, drawn over the world in screen space: `rect` runs
// from (0, 0) at the bottom left of the screen to (1, 1) at the top right.
struct UiDraw {
    enum class Kind { Image, Text, Button };
    Kind kind = Kind::Image;
    Bounds rect{};
    // Valid while the frame is drawn: they point into the components.
    std::string_view image;
    std::string_view text;
    // Letter height as a fraction of the screen height, for texts.
    float textSize = 0.05f;
    Color color{};
    bool interactable = true;
    // The button the keys or the game controller have the focus on: drawn
    // with a focus ring.
    bool focused = false;
    // Drawn before the world, as its backdrop.
    bool behindWorld = false;
    // A text's plate (clear: none).
    Color backing{0, 0, 0, 0};
};

// A text's plate as the picture drawn under it: the "panel" picture over
// the text's rect, as opaque as the text is.
inline std::optional<UiDraw> backingOf(const UiDraw& text) {
    if (text.kind != UiDraw::Kind::Text || text.backing.a <= 0.0f || text.color.a <= 0.0f) {
        return std::nullopt;
    }
    UiDraw plate;
    plate.kind = UiDraw::Kind::Image;
    plate.rect = text.rect;
    plate.image = "panel";
    plate.color = text.backing;
    plate.color.a *= text.color.a;
    return plate;
}

// A strip to draw just before sprites[drawBefore] (after the last sprite
// when that is sprites.size()).
struct StripDraw {
    const MeshRenderer* strip = nullptr;
    std::size_t drawBefore = 0;
};

// What one frame shows: the camera, the sprites already in drawing order,
// and the interface elements on top, back to front. Each sprite's motion
// (from an animator on its object; none moves without one) is at the same
// index; the camera's motion shakes the whole view.
struct FrameView {
    const Camera* camera = nullptr;
    Motion cameraMotion;
    std::vector<const Sprite*> sprites;
    std::vector<Motion> spriteMotions;
    std::vector<StripDraw> strips;
    std::vector<UiDraw> ui;
};

// Where frames go: a window, or nowhere in headless runs.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void render(const FrameView& view) = 0;
    // A renderer that shows nothing says so, and the engine skips putting
    // the frame together.
    virtual bool drawsFrames() const { return true; }
};

// Draws nothing; counts what it was given, for tests and the simulator.
class HeadlessRenderer : public Renderer {
public:
    void render(const FrameView& /*view*/) override { ++frames_; }
    bool drawsFrames() const override { return false; }
    std::uint64_t frames() const { return frames_; }

private:
    std::uint64_t frames_ = 0;
};

// Keeps a copy of what the last frame showed; for tests of the drawing side.
class RecordingRenderer : public Renderer {
public:
    struct Text {
        std::string text;
        Bounds rect;
        Color color;
    };
    void render(const FrameView& view) override {
        sprites_.clear();
        texts_.clear();
        buttons_.clear();
        focusRing_.reset();
        for (const Sprite* s : view.sprites) {
            sprites_.push_back(s->image());
        }
        for (const UiDraw& d : view.ui) {
            if (d.kind == UiDraw::Kind::Text) {
                texts_.push_back({std::string(d.text), d.rect, d.color});
            } else if (d.kind == UiDraw::Kind::Button) {
                buttons_.push_back(std::string(d.image));
                if (d.focused) {
                    focusRing_ = d.rect;
                }
            }
        }
    }
    const std::vector<std::string>& sprites() const { return sprites_; }
    const std::vector<Text>& texts() const { return texts_; }
    const std::vector<std::string>& buttons() const { return buttons_; }
    // Where the focus ring was drawn, if anywhere.
    std::optional<Bounds> focusRing() const { return focusRing_; }

private:
    std::vector<std::string> sprites_;
    std::vector<Text> texts_;
    std::vector<std::string> buttons_;
    std::optional<Bounds> focusRing_;
};

}  // namespace pillars
