#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Renderer.h"
#include "render/PixelImage.h"
#include "render/ScreenMapping.h"
#include "render/TextureStyle.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace pillars {

// A text picture the renderer had made: the text, a line's height in pixels
// and the width its lines break at (0: one line).
struct TextRequest {
    std::string text;
    int pixelSize = 0;
    int maxWidth = 0;
    bool operator==(const TextRequest&) const = default;
};

class TextPainter;

// Draws frames with an SDL renderer (accelerated or software) into the
// letterboxed game area of its target: the world through the main camera,
// its strips repeating, then the interface in screen space, then, when
// switched on, a line of frame statistics.
class SdlRenderer : public Renderer {
public:
    // `fontFile` as found by findFontFile; empty for the built-in letters.
    SdlRenderer(SDL_Renderer* renderer, const std::string& fontFile, float aspect = 9.0f / 16.0f);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // --- pictures by name ------------------------------------------------
    // Replaces a picture of the same name. `paintedFor` is the height of the
    // game area (pixels) the picture was painted for: panel corners keep
    // that scale when the area is another size.
    void addTexture(const std::string& name, const PixelImage& image, TextureStyle style = {});
    void setArtHeight(float paintedFor) { artHeight_ = paintedFor; }
    // Asked for a picture a frame draws that was never added: it may add it
    // there (addTexture) and say so. A window's art is still being painted
    // as its first frame is drawn.
    void setPictureSource(std::function<bool(const std::string& name)> source) {
        source_ = std::move(source);
    }

    // --- the frame -------------------------------------------------------
    void render(const FrameView& view) override;
    // While off, frames passed in are neither drawn nor shown (the steps a
    // window loop catches up on between two pictures).
    void setDrawing(bool drawing) { drawing_ = drawing; }
    bool drawsFrames() const override { return drawing_; }
    // Shows what was drawn. Off: `render` leaves the picture unshown, for
    // offscreen targets and tests.
    void setPresenting(bool presenting) { presenting_ = presenting; }

    // The game area in the target's pixels, as of the last frame.
    PixelRect gameArea() const { return area_; }
    PixelRect updateGameArea();

    // The frame-statistics line in the top left corner.
    void setStatsVisible(bool visible) { statsVisible_ = visible; }
    bool statsVisible() const { return statsVisible_; }
    void setStatsText(std::string text) { statsText_ = std::move(text); }

    // A short line at the foot of the game area, over everything and never
    // in a capture ("" takes it away).
    void setToast(std::string text) { toast_ = std::move(text); }
    const std::string& toast() const { return toast_; }

    // The next frame's pixels are kept (the game area only) for takeCapture.
    void captureNextFrame() { captureWanted_ = true; }
    // Draws the last frame again, unshown, and keeps its pixels: the picture
    // of a frame whose step ended the game. Only right after that frame,
    // while everything it drew still lives. False when nothing was drawn.
    bool captureLastFrame();
    std::optional<PixelImage> takeCapture();

    // Textured quads the last frame submitted.
    std::size_t quadsLastFrame() const { return quadsLastFrame_; }

    // Every quad of the frames drawn while a list is given, as SDL got it:
    // for benchmarks that replay a frame through SDL alone.
    struct QuadRecord {
        SDL_Texture* texture = nullptr;
        Vec2 corners[4];
        Vec2 uv[4];
        Color tint;
    };
    void recordQuads(std::vector<QuadRecord>* into) { recording_ = into; }
    // Every text picture made while a list is given (a text drawn again from
    // the cache is not made again): for benchmarks that make the same texts
    // with SDL_ttf alone.
    void recordTexts(std::vector<TextRequest>* into) { textsMade_ = into; }
    // Text pictures kept for reuse.
    std::size_t cachedTexts() const { return texts_.size(); }

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        TextureStyle style;
    };
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
        // The rows the letters and their edge take, [inkTop, inkEnd): a
        // font's line has room above and below its letters.
        int inkTop = 0;
        int inkEnd = 0;
    };

    const Texture* texture(std::string_view name);
    void drawWorld(const FrameView& view);
    void drawSprite(const Sprite& sprite, const Motion& motion, const ViewTransform& camera);
    void drawStrip(const MeshRenderer& strip, const ViewTransform& camera);
    void drawUi(const UiDraw& d);
    void drawFocusRing(PixelRect around);
    void drawPicture(const Texture& t, PixelRect dst, Color tint);
    void drawText(const UiDraw& d);
    void drawStats();
    void drawToast();
    void quad(SDL_Texture* texture, const Vec2 corners[4], const Vec2 uv[4], Color tint);
    void rect(SDL_Texture* texture, PixelRect dst, float u0, float v0, float u1, float v1, Color tint);
    CachedText* text(std::string_view text, int pixelSize, int maxWidth);
    void dropUnusedTexts();
    SDL_Texture* upload(const PixelImage& image);

    SDL_Renderer* renderer_;
    bool software_ = false;
    float aspect_;
    std::unique_ptr<TextPainter> painter_;
    std::unordered_map<std::string, Texture> textures_;
    std::function<bool(const std::string& name)> source_;
    std::unordered_map<std::string, CachedText> texts_;
    std::string textKey_;
    SDL_Texture* white_ = nullptr;
    float artHeight_ = 960.0f;
    PixelRect area_{};
    bool drawing_ = true;
    bool presenting_ = true;
    bool statsVisible_ = false;
    std::string statsText_;
    bool captureWanted_ = false;
    std::string toast_;
    const FrameView* lastView_ = nullptr;
    std::optional<PixelImage> capture_;
    std::uint64_t framesDrawn_ = 0;
    std::size_t quads_ = 0;
    std::size_t quadsLastFrame_ = 0;
    std::vector<QuadRecord>* recording_ = nullptr;
    std::vector<TextRequest>* textsMade_ = nullptr;
    std::vector<std::string> missingLogged_;
};

}  // namespace pillars
