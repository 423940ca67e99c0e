#include <functional>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/Log.h"
#include "engine/Camera.h"
#include "engine/Image.h"
#include "engine/MeshRenderer.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "sdl/SdlRenderer.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

PixelImage solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    PixelImage img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.pixel(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
    }
    return img;
}

// The software renderer drawing into memory: no display needed. A 200 x 400
// target holds the 9:16 game area 200 x 356 between bars of 22 pixels.
class SdlRendererTest : public EngineTest {
protected:
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 200, 400, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface_, nullptr);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(sdl_, nullptr);
        renderer_ = std::make_unique<SdlRenderer>(sdl_, "");
        renderer_->setPresenting(false);
        engine.setRenderer(renderer_.get());
        GameObjectDef cam;
        cam.tag = "MainCamera";
        cam.position = {0, 0, -10};
        // 16 units high: 356 / 16 = 22.25 pixels a unit.
        engine.createObject(cam).addComponent<Camera>(8.0f, 9.0f / 16.0f);
    }
    void TearDown() override {
        engine.setRenderer(nullptr);
        renderer_.reset();
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
    }
    const std::uint8_t* at(int x, int y) const {
        return static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    }
    bool is(int x, int y, int r, int g, int b) const {
        const std::uint8_t* p = at(x, y);
        return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
    }
    Sprite& sprite(const char* image, Vec3 at, Vec2 size, int order) {
        GameObjectDef def;
        def.position = at;
        auto& s = engine.createObject(def).addComponent<Sprite>(size, Vec2{0.5f, 0.5f});
        s.setImage(image);
        s.setOrder(order);
        return s;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
};

TEST_F(SdlRendererTest, TheWorldIsDrawnThroughTheCameraInOrderInsideTheLetterbox) {
    renderer_->addTexture("red", solid(4, 4, 255, 0, 0));
    renderer_->addTexture("blue", solid(4, 4, 0, 0, 255));
    sprite("red", {0, 0, 0}, {2, 2}, 1);
    Sprite& turned = sprite("blue", {3, 3, 0}, {2, 2}, 2);
    turned.transform().setEulerAngles({0, 0, 45});
    sprite("blue", {-0.5f, 0, 0}, {1, 1}, 0);  // below the red one
    frames(1);
    EXPECT_EQ(renderer_->gameArea(), (PixelRect{0, 22, 200, 356}));
    EXPECT_TRUE(is(100, 200, 255, 0, 0)) << "the centre of the view";
    EXPECT_TRUE(is(100 - 20, 200, 255, 0, 0)) << "0.9 units left, still red: drawn over the lower order";
    EXPECT_FALSE(is(100 - 26, 200, 255, 0, 0)) << "past the red sprite's edge";
    // The turned square's corner points up: at 1.3 units above its centre it
    // is still there, a turned-off corner 1.2 units to its side is not.
    int cx = 100 + static_cast<int>(3 * 22.25f);
    int cy = 200 - static_cast<int>(3 * 22.25f);
    EXPECT_TRUE(is(cx, cy - 29, 0, 0, 255));
    EXPECT_FALSE(is(cx - 23, cy - 23, 0, 0, 255));
    EXPECT_TRUE(is(100, 10, 10, 10, 16)) << "the bar above the game area";
}

TEST_F(SdlRendererTest, StripsRepeatAcrossTheViewAndFollowTheirOffset) {
    PixelImage halves = solid(8, 2, 255, 0, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 4; x < 8; ++x) {
            halves.pixel(x, y)[0] = 0;
            halves.pixel(x, y)[2] = 255;
        }
    }
    renderer_->addTexture("halves", halves);
    GameObjectDef def;
    def.position = {0, -8, 0};
    auto& strip = engine.createObject(def).addComponent<MeshRenderer>();
    strip.setImage("halves");
    strip.setTileSize({2, 1});
    frames(1);
    // Tiles of 44.5 pixels from x = 0 at the centre: red, then blue.
    int y = 378 - 10;
    EXPECT_TRUE(is(100 + 10, y, 255, 0, 0));
    EXPECT_TRUE(is(100 + 33, y, 0, 0, 255));
    EXPECT_TRUE(is(100 + 44 + 10, y, 255, 0, 0)) << "the next repeat";
    EXPECT_TRUE(is(100 - 10, y, 0, 0, 255)) << "and the one before";
    strip.material().setTextureOffset("_MainTex", {0.5f, 0});
    frames(1);
    EXPECT_TRUE(is(100 + 10, y, 0, 0, 255)) << "moved on half a tile";
}

TEST_F(SdlRendererTest, BackdropsGoUnderTheWorldAndTheInterfaceOverIt) {
    renderer_->addTexture("green", solid(4, 4, 0, 255, 0));
    renderer_->addTexture("red", solid(4, 4, 255, 0, 0));
    renderer_->addTexture("white", solid(4, 4, 255, 255, 255));
    auto& back = make("back").addComponent<Image>("green");
    back.setBehindWorld(true);
    sprite("red", {0, 0, 0}, {2, 2}, 0);
    auto& front = make("front").addComponent<Image>("white");
    front.setRect({{0.0f, 0.0f}, {0.25f, 0.25f}});
    front.setColor({0, 0, 1, 1});
    frames(1);
    EXPECT_TRUE(is(150, 100, 0, 255, 0)) << "the backdrop";
    EXPECT_TRUE(is(100, 200, 255, 0, 0)) << "the world over it";
    EXPECT_TRUE(is(20, 370, 0, 0, 255)) << "the tinted interface picture, bottom left";
    EXPECT_TRUE(is(60, 370, 0, 255, 0)) << "beyond its rect";
}

TEST_F(SdlRendererTest, TextsAreMadeOnceAndTheFrameCanBeKept) {
    auto& label = make("label").addComponent<TextLabel>("12");
    label.setRect({{0, 0.4f}, {1, 0.6f}});
    label.setSize(0.05f);
    frames(3);
    EXPECT_EQ(renderer_->cachedTexts(), 1u);
    label.setColor({1, 0, 0, 1});
    frames(1);
    EXPECT_EQ(renderer_->cachedTexts(), 1u) << "a colour is applied when drawing";
    label.setText("13");
    frames(1);
    EXPECT_EQ(renderer_->cachedTexts(), 2u);
    bool red = false;
    for (int x = 80; x < 120 && !red; ++x) {
        red = is(x, 200, 255, 0, 0);
    }
    EXPECT_TRUE(red) << "the letters show in the label's colour";

    renderer_->captureNextFrame();
    frames(1);
    std::optional<PixelImage> shot = renderer_->takeCapture();
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->width, 200);
    EXPECT_EQ(shot->height, 356);
    EXPECT_FALSE(renderer_->takeCapture().has_value()) << "taken once";
}

// The note after a screenshot lies at the foot of the game area on a dark
// plate, white on it; it is never in a picture taken, and goes when cleared.
TEST_F(SdlRendererTest, TheToastShowsOverTheGameButNeverInACapture) {
    // Dark plate and white letters in the band at 80 % of the game area
    // (22 + 0.8 * 356 = 307 rows down), on the surface or in a capture.
    struct Count {
        int plate = 0;
        int letters = 0;
    };
    auto band = [](auto pixel, int top) {
        Count c;
        for (int y = top + 280; y < top + 330; ++y) {
            for (int x = 0; x < 200; ++x) {
                const std::uint8_t* p = pixel(x, y);
                c.plate += p[0] < 20 && p[1] < 20 && p[2] < 30 ? 1 : 0;
                c.letters += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
            }
        }
        return c;
    };
    auto onSurface = [this](int x, int y) {
        return at(x, y);
    };
    frames(1);
    Count before = band(onSurface, 22);
    renderer_->setToast("Saved to /tmp/x.png");
    renderer_->captureNextFrame();
    frames(1);
    Count shown = band(onSurface, 22);
    std::optional<PixelImage> shot = renderer_->takeCapture();
    ASSERT_TRUE(shot.has_value());
    Count captured = band([&](int x, int y) { return &shot->rgba[(std::size_t(y) * 200 + x) * 4]; }, 0);
    renderer_->setToast("");
    frames(1);
    Count after = band(onSurface, 22);
    EXPECT_EQ(before.plate + before.letters, 0);
    EXPECT_GT(shown.plate, 500);
    EXPECT_GT(shown.letters, 20);
    EXPECT_EQ(captured.plate + captured.letters, 0) << "the picture taken is the game's alone";
    EXPECT_EQ(after.plate + after.letters, 0);
}

// The frame a step ended the game in can be read back after it was drawn
// (and shown): drawn again unshown, the same pixels.
TEST_F(SdlRendererTest, TheLastFrameCanBeCapturedAfterItWasDrawn) {
    EXPECT_FALSE(renderer_->captureLastFrame()) << "nothing drawn yet";
    renderer_->addTexture("red", solid(4, 4, 255, 0, 0));
    sprite("red", {0, 0, 0}, {2, 2}, 0);
    frames(1);
    ASSERT_TRUE(is(100, 200, 255, 0, 0));
    ASSERT_TRUE(renderer_->captureLastFrame());
    std::optional<PixelImage> shot = renderer_->takeCapture();
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, 200);
    ASSERT_EQ(shot->height, 356);
    for (int y = 0; y < 356; y += 7) {
        for (int x = 0; x < 200; x += 7) {
            const std::uint8_t* want = at(x, y + 22);
            const std::uint8_t* got = &shot->rgba[(std::size_t(y) * 200 + x) * 4];
            ASSERT_TRUE(want[0] == got[0] && want[1] == got[1] && want[2] == got[2]) << x << "," << y;
        }
    }
}

// The note of the texts made is what a benchmark's floor makes again with
// SDL_ttf alone: each picture the painter was asked for, once, with the
// size and the width its lines break at; nothing for a text drawn again
// from the cache, nothing once the note is taken away.
TEST_F(SdlRendererTest, EachTextMadeIsNotedOnceWithItsSizeAndWidth) {
    std::vector<TextRequest> made;
    renderer_->recordTexts(&made);
    auto& label = make("label").addComponent<TextLabel>("12");
    label.setRect({{0, 0.4f}, {1, 0.6f}});
    label.setSize(0.05f);
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<TextRequest> noted;  // everything noted so far
    };
    // A line is 0.05 of the 356-pixel game area high: 18 pixels. The
    // narrow label is 0.2 of the 200-pixel width: its lines break at 40.
    const std::vector<Step> steps = {
        {"a label drawn for three frames", [] {}, {{"12", 18, 0}}},
        {"its colour changed",
         [&] {
             label.setColor({1, 0, 0, 1});
         },
         {{"12", 18, 0}}},
        {"its text changed", [&] { label.setText("13"); }, {{"12", 18, 0}, {"13", 18, 0}}},
        {"its size changed", [&] { label.setSize(0.1f); }, {{"12", 18, 0}, {"13", 18, 0}, {"13", 36, 0}}},
        {"too wide for its narrow, tall rectangle: made whole, then in lines",
         [&] {
             label.setRect({{0.4f, 0.3f}, {0.6f, 0.7f}});
             label.setSize(0.05f);
             label.setText("one two three");
         },
         {{"12", 18, 0}, {"13", 18, 0}, {"13", 36, 0}, {"one two three", 18, 0}, {"one two three", 18, 40}}},
        {"no longer noted",
         [&] {
             renderer_->recordTexts(nullptr);
             label.setText("14");
         },
         {{"12", 18, 0}, {"13", 18, 0}, {"13", 36, 0}, {"one two three", 18, 0}, {"one two three", 18, 40}}},
    };
    for (const Step& step : steps) {
        step.change();
        frames(3);
        ASSERT_EQ(made.size(), step.noted.size()) << step.what;
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i], step.noted[i]) << step.what << ": " << i << " " << made[i].text << " "
                                              << made[i].pixelSize << " " << made[i].maxWidth;
        }
    }
}

// A window's art may still be on its way when a frame first draws it: the
// renderer asks its source for the pictures it lacks, draws what the source
// added at once, and asks no more for it; a name the source cannot give is
// drawn as a plain shape and said once.
TEST_F(SdlRendererTest, APictureNotYetAddedIsAskedOfTheSourceAndDrawnInTheSameFrame) {
    std::map<std::string, int> asked;
    renderer_->setPictureSource([&](const std::string& name) {
        ++asked[name];
        if (name != "late") {
            return false;
        }
        renderer_->addTexture("late", solid(4, 4, 255, 0, 0));
        return true;
    });
    sprite("late", {0, 0, 0}, {2, 2}, 0);
    sprite("unknown", {3, 3, 0}, {2, 2}, 1);
    LogCapture log;
    frames(1);
    EXPECT_TRUE(is(100, 200, 255, 0, 0)) << "drawn in the frame that first asked for it";
    frames(2);
    EXPECT_TRUE(is(100, 200, 255, 0, 0));
    EXPECT_EQ(asked["late"], 1) << "once added, it is the renderer's";
    EXPECT_GE(asked["unknown"], 1);
    EXPECT_EQ(log.count("no picture named unknown"), 1u);
    EXPECT_FALSE(log.contains("no picture named late"));
}

TEST_F(SdlRendererTest, PanelsKeepTheirCornersAndButtonsTheirCaps) {
    // A 12 x 12 picture: a 4-pixel red frame around white.
    PixelImage framed = solid(12, 12, 255, 0, 0);
    for (int y = 4; y < 8; ++y) {
        for (int x = 4; x < 8; ++x) {
            std::fill(framed.pixel(x, y), framed.pixel(x, y) + 3, std::uint8_t{255});
        }
    }
    TextureStyle panel;
    panel.left = panel.right = panel.top = panel.bottom = 4;
    renderer_->addTexture("framed", framed, panel);
    renderer_->setArtHeight(356.0f);
    auto& img = make("panel").addComponent<Image>("framed");
    img.setRect({{0, 0}, {1, 1}});
    frames(1);
    EXPECT_TRUE(is(2, 100, 255, 0, 0)) << "the frame stays 4 pixels wide";
    EXPECT_TRUE(is(6, 100, 255, 255, 255)) << "the middle stretches";
    EXPECT_TRUE(is(197, 300, 255, 0, 0));
    EXPECT_TRUE(is(100, 25, 255, 0, 0));
}

}  // namespace
}  // namespace pillars::test
