#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "content/Art.h"
#include "engine/Renderer.h"
#include "render/PixelImage.h"
#include "sdl/SdlRenderer.h"
#include "sdl/SdlText.h"

namespace pillars::test {

// The game's own renderer, art and font drawing a 540 x 960 picture in
// memory: no display needed. Each frame is drawn twice, once without its
// texts and once as the player sees it, so that a test can tell the
// letters from what lies behind them.
class RenderedScreen : public Renderer {
public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    struct Text {
        std::string text;
        Bounds rect;
        Color color;
    };

    // With the font file the desktop finds, or with `fontFile` (empty: the
    // built-in bitmap letters).
    explicit RenderedScreen(std::optional<std::string> fontFile = std::nullopt) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        renderer_ = std::make_unique<SdlRenderer>(sdl_, fontFile ? *fontFile : findFontFile());
        renderer_->setPresenting(false);
        renderer_->setArtHeight(static_cast<float>(kHeight));
        for (const PaintedArt& a : art()) {
            renderer_->addTexture(a.name, a.image, a.style);
        }
    }
    ~RenderedScreen() override {
        renderer_.reset();
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
    }
    RenderedScreen(const RenderedScreen&) = delete;
    RenderedScreen& operator=(const RenderedScreen&) = delete;

    void render(const FrameView& view) override {
        // Without the letters, with the plates some texts have under them.
        FrameView bare = view;
        bare.ui.clear();
        for (const UiDraw& d : view.ui) {
            if (d.kind != UiDraw::Kind::Text) {
                bare.ui.push_back(d);
            } else if (std::optional<UiDraw> plate = backingOf(d)) {
                bare.ui.push_back(*plate);
            }
        }
        renderer_->captureNextFrame();
        renderer_->render(bare);
        bare_ = renderer_->takeCapture().value_or(PixelImage{});
        FrameView marked = view;
        int n = 0;
        for (UiDraw& d : marked.ui) {
            if (d.kind == UiDraw::Kind::Text) {
                d.color = marker(n++);
            }
        }
        renderer_->captureNextFrame();
        renderer_->render(marked);
        marked_ = renderer_->takeCapture().value_or(PixelImage{});
        renderer_->captureNextFrame();
        renderer_->render(view);
        shown_ = renderer_->takeCapture().value_or(PixelImage{});
        texts_.clear();
        for (const UiDraw& d : view.ui) {
            if (d.kind == UiDraw::Kind::Text) {
                texts_.push_back({std::string(d.text), d.rect, d.color});
            }
        }
        alone_.clear();
        if (eachTextAlone_) {
            for (std::size_t n = 0; n < texts_.size(); ++n) {
                alone_.push_back(drawnAlone(view, bare, n));
            }
        }
    }

    // The last frame as shown, without its texts, and with every text in a
    // marker colour of its own, so that the letters' own pixels (their edges
    // aside) tell which text they belong to, wherever texts overlap.
    const PixelImage& shown() const { return shown_; }
    const PixelImage& bare() const { return bare_; }
    const PixelImage& marked() const { return marked_; }
    // The n-th text drawn (of those with letters: see texts()).
    static Color marker(int n) {
        return {1.0f, static_cast<float>(5 * (n % 50)) / 255.0f,
                static_cast<float>(255 - 5 * (n / 50)) / 255.0f, 1.0f};
    }
    static bool isMarker(const std::uint8_t* px, int n) {
        Color c = marker(n);
        auto near = [](std::uint8_t v, float want) {
            return std::abs(v - std::lround(want * 255.0f)) <= 1;
        };
        return near(px[0], c.r) && near(px[1], c.g) && near(px[2], c.b);
    }
    // Every text of the frame, in drawing order (some may draw nothing).
    const std::vector<Text>& texts() const { return texts_; }

    // Where the n-th text's letters show in the last frame: how many of its
    // pixels, and the box they lie in (pixels, rows from the top).
    struct Letters {
        std::size_t count = 0;
        int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    };
    Letters letters(int n) const {
        Letters l;
        for (int y = 0; y < marked_.height; ++y) {
            for (int x = 0; x < marked_.width; ++x) {
                if (isMarker(marked_.pixel(x, y), n)) {
                    ++l.count;
                    l.x0 = std::min(l.x0, x);
                    l.y0 = std::min(l.y0, y);
                    l.x1 = std::max(l.x1, x);
                    l.y1 = std::max(l.y1, y);
                }
            }
        }
        return l;
    }
    // Also draw each text alone over the frame without texts, for
    // pictureOf(): slow, one frame more for each text.
    void drawEachTextAlone(bool on) { eachTextAlone_ = on; }
    // Where the n-th text's whole picture (letters and their dark edge)
    // changes the last frame: the pixels it alone changes and their box.
    const Letters& pictureOf(int n) const { return alone_.at(static_cast<std::size_t>(n)); }
    // The index of the first text drawn with these words, or -1.
    int textIndex(const std::string& words) const {
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            if (texts_[i].text.find(words) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // A screen rect ((0, 0) bottom left) in the picture's pixels, clipped.
    struct Pixels {
        int x0, y0, x1, y1;
    };
    static Pixels pixelsOf(Bounds r) {
        auto clampX = [](float v) {
            return std::clamp(static_cast<int>(v * kWidth), 0, kWidth);
        };
        auto clampY = [](float v) {
            return std::clamp(static_cast<int>(v * kHeight), 0, kHeight);
        };
        return {clampX(r.min.x), clampY(1.0f - r.max.y), clampX(r.max.x), clampY(1.0f - r.min.y)};
    }

private:
    Letters drawnAlone(const FrameView& view, const FrameView& bare, std::size_t n) {
        FrameView one = bare;
        std::size_t seen = 0;
        for (const UiDraw& d : view.ui) {
            if (d.kind == UiDraw::Kind::Text && seen++ == n) {
                one.ui.push_back(d);
            }
        }
        renderer_->captureNextFrame();
        renderer_->render(one);
        PixelImage drawn = renderer_->takeCapture().value_or(PixelImage{});
        Letters l;
        for (int y = 0; y < std::min(drawn.height, bare_.height); ++y) {
            for (int x = 0; x < std::min(drawn.width, bare_.width); ++x) {
                if (!std::equal(drawn.pixel(x, y), drawn.pixel(x, y) + 3, bare_.pixel(x, y))) {
                    ++l.count;
                    l.x0 = std::min(l.x0, x);
                    l.y0 = std::min(l.y0, y);
                    l.x1 = std::max(l.x1, x);
                    l.y1 = std::max(l.y1, y);
                }
            }
        }
        return l;
    }

    // Painted once for every test of the binary: it is the slow part.
    static const std::vector<PaintedArt>& art() {
        static const std::vector<PaintedArt> painted = paintArt(gameArt(static_cast<float>(kHeight)), 4);
        return painted;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    PixelImage bare_;
    PixelImage marked_;
    PixelImage shown_;
    std::vector<Text> texts_;
    bool eachTextAlone_ = false;
    std::vector<Letters> alone_;
};

}  // namespace pillars::test
