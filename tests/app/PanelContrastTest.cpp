// Every text of every panel, as drawn by the game's renderer with its own
// art and font, against what lies behind its letters: at least 4.5:1.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "render/Png.h"
#include "run/NEWPLAYER.h"
#include "services/AdOverlay.h"
#include "support/RenderedScreen.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

double channel(double c) {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const double rgb[3]) {
    return 0.2126 * channel(rgb[0]) + 0.7152 * channel(rgb[1]) + 0.0722 * channel(rgb[2]);
}

double contrast(const double a[3], const double b[3]) {
    double la = luminance(a);
    double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Measured {
    std::string text;
    std::size_t letterPixels = 0;
    // Of the letters' pixels, the contrast that all but the lowest 5 % reach.
    double ratio = 0.0;
};

// For each text drawn: its letters are the pixels that take the marker
// colour; each is compared, in the text's own colour laid over what was
// there without the texts, with what was there.
std::vector<Measured> measure(const RenderedScreen& screen) {
    std::vector<Measured> out;
    const PixelImage& bare = screen.bare();
    const PixelImage& marked = screen.marked();
    const std::vector<RenderedScreen::Text>& texts = screen.texts();
    for (int n = 0; n < static_cast<int>(texts.size()); ++n) {
        const RenderedScreen::Text& t = texts[static_cast<std::size_t>(n)];
        if (t.text.empty() || t.color.a <= 0.0f) {
            continue;
        }
        Bounds wide{{t.rect.min.x - 0.01f, t.rect.min.y - 0.01f},
                    {t.rect.max.x + 0.01f, t.rect.max.y + 0.01f}};
        RenderedScreen::Pixels px = RenderedScreen::pixelsOf(wide);
        std::vector<double> ratios;
        for (int y = px.y0; y < px.y1; ++y) {
            for (int x = px.x0; x < px.x1; ++x) {
                if (!RenderedScreen::isMarker(marked.pixel(x, y), n)) {
                    continue;
                }
                const std::uint8_t* b = bare.pixel(x, y);
                double behind[3] = {double(b[0]), double(b[1]), double(b[2])};
                double a = t.color.a;
                double letter[3] = {a * t.color.r * 255.0 + (1 - a) * behind[0],
                                    a * t.color.g * 255.0 + (1 - a) * behind[1],
                                    a * t.color.b * 255.0 + (1 - a) * behind[2]};
                ratios.push_back(contrast(letter, behind));
            }
        }
        Measured m{t.text, ratios.size(), 0.0};
        if (!ratios.empty()) {
            std::sort(ratios.begin(), ratios.end());
            m.ratio = ratios[ratios.size() / 20];
        }
        out.push_back(m);
    }
    return out;
}

// The game's scenes on the simulated ad networks with their test overlay,
// as a window shows them, drawn into memory.
class PanelContrastTest : public ::testing::Test {
protected:
    struct Screen {
        const char* name;
        const char* scene;
        std::function<void(SceneRig&)> reach;
    };

    static void click(SceneRig& rig, const char* name) {
        Button* b = rig.engine.findButton(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
        rig.frames(2);
    }
    static void miss(SceneRig& rig) {
        NEWPLAYER& hero = *rig.engine.findFirst<NEWPLAYER>();
        hero.onpilar = false;
        hero.targetx = hero.transform().position().x + 1.0f;
        hero.havetarget = true;
        rig.seconds(1.5f);
    }

    // The texts of one screen that are drawn and fall short, one a line.
    static std::string shortOnes(const Screen& s, int bones, bool video) {
        SceneRig rig({.scene = "", .simulatedAds = true});
        Prefs p(rig.store);
        p.writeInt(keys::cherry, bones);
        p.writeInt(keys::First, 1);
        rig.sim.settings().videoReady = video;
        GameObjectDef def;
        def.name = "test ads";
        GameObject& overlay = rig.engine.createObject(def);
        rig.engine.keepAcrossLoads(overlay);
        overlay.addComponent<AdOverlay>(&rig.sim);
        rig.loadScene(s.scene);
        rig.frames(20);
        s.reach(rig);
        // Drawn in the last frame only: it is the slow part.
        RenderedScreen screen;
        rig.engine.setRenderer(&screen);
        rig.frames(1);
        // PILLARS_TEST_PICTURES=DIR keeps the pictures, to look at.
        if (const char* dir = std::getenv("PILLARS_TEST_PICTURES")) {
            std::string base = std::string(dir) + "/" + s.name + (video ? "" : " (no video)");
            writePng(base + ".png", screen.shown());
            writePng(base + " bare.png", screen.bare());
        }
        std::ostringstream faults;
        std::size_t measured = 0;
        for (const Measured& m : measure(screen)) {
            if (m.letterPixels < 6) {
                continue;  // covered, or too small to be read at all
            }
            ++measured;
            if (m.ratio < 4.5) {
                faults << "  \"" << m.text << "\": " << m.ratio << ":1\n";
            }
        }
        rig.engine.setRenderer(nullptr);
        if (measured == 0) {
            return "  no text measured\n";
        }
        return faults.str();
    }
};

TEST_F(PanelContrastTest, EveryTextOfEveryPanelStandsOutFromWhatLiesBehindIt) {
    const Screen screens[] = {
        {"the main menu", "mainmenu",
         [](SceneRig&) {
         }},
        {"a store message", "mainmenu",
         [](SceneRig& r) {
             click(r, "Storebtn");
             r.sim.closeCovering();
             r.frames(2);
             click(r, "PlayerSelecion(1)");
         }},
        {"the modes", "mainmenu",
         [](SceneRig& r) {
             click(r, "StartBtn");
         }},
        {"the store", "mainmenu",
         [](SceneRig& r) {
             click(r, "Storebtn");
             r.sim.closeCovering();
             r.frames(2);
         }},
        {"the daily rewards", "mainmenu",
         [](SceneRig& r) {
             click(r, "RewardBtn");
         }},
        {"the exit question", "mainmenu",
         [](SceneRig& r) {
             click(r, "Exitbtn");
         }},
        // The test ads' cover and corner control ("Skip" here, "Close" over an
        // interstitial: one label).
        {"the test video", "mainmenu",
         [](SceneRig& r) {
             click(r, "WatchVideo");
         }},
        {"the run", "play",
         [](SceneRig&) {
         }},
        {"the pause panel", "play",
         [](SceneRig& r) {
             click(r, "pausebutton");
         }},
        {"the revive offer", "play",
         [](SceneRig& r) {
             miss(r);
         }},
        {"the revive offer's message", "play",
         [](SceneRig& r) {
             miss(r);
             click(r, "ReviveWithBones");
         }},
        {"the fail panel", "play",
         [](SceneRig& r) {
             miss(r);
             click(r, "failfunction");
         }},
        {"the tutorial", "tutorial",
         [](SceneRig&) {
         }},
        {"the tutorial's start", "tutorial",
         [](SceneRig& r) {
             r.engine.input().push(InputEvent::PrimaryDown);
             r.seconds(0.8f);
             r.engine.input().push(InputEvent::PrimaryUp);
             r.seconds(3.5f);
         }},
        {"the swift run", "play-swift",
         [](SceneRig&) {
         }},
        {"the classic run", "classic",
         [](SceneRig&) {
         }},
        {"the narrow run", "play-narrow",
         [](SceneRig&) {
         }},
    };
    for (const Screen& s : screens) {
        for (bool video : {true, false}) {
            std::string faults = shortOnes(s, 1, video);
            EXPECT_TRUE(faults.empty()) << s.name << (video ? "" : ", no video ready") << ":\n" << faults;
        }
    }
}

}  // namespace
}  // namespace pillars::test
