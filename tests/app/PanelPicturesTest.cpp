// The panels' pictures as the game draws them, with its own renderer, art
// and font: what covers what, what fits where, and what is drawn at all.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/Sprite.h"
#include "run/NEWPLAYER.h"
#include "screens/mainpanelscritp.h"
#include "sdl/SdlText.h"
#include "support/RenderedScreen.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

void click(SceneRig& rig, const char* name) {
    Button* b = rig.engine.findButton(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
    rig.frames(2);
}

void miss(SceneRig& rig) {
    NEWPLAYER& hero = *rig.engine.findFirst<NEWPLAYER>();
    hero.onpilar = false;
    hero.targetx = hero.transform().position().x + 1.0f;
    hero.havetarget = true;
    rig.seconds(1.5f);
}

// A scene on a store with `bones` and the lesson done, drawn into memory
// from its next frame on.
struct DrawnScene {
    DrawnScene(const char* scene, int bones, int coins = 0, std::optional<std::string> font = std::nullopt)
        : rig({.scene = "", .simulatedAds = true}), screen(std::move(font)) {
        Prefs p(rig.store);
        p.writeInt(keys::cherry, bones);
        p.writeInt(keys::Coins, coins);
        p.writeInt(keys::First, 1);
        rig.loadScene(scene);
        rig.frames(20);
        rig.engine.setRenderer(&screen);
    }
    ~DrawnScene() { rig.engine.setRenderer(nullptr); }
    // Letters shown of each button's caption, by its words and place.
    std::map<std::string, std::size_t> captionsShown() {
        std::map<std::string, std::size_t> out;
        for (std::size_t i = 0; i < screen.texts().size(); ++i) {
            const RenderedScreen::Text& t = screen.texts()[i];
            bool onAButton =
                std::any_of(rig.engine.buttons().begin(), rig.engine.buttons().end(), [&](Button* b) {
                    return b->focusable() && b->isActiveAndEnabled() && b->rect().contains(t.rect.center());
                });
            if (!onAButton) {
                continue;
            }
            std::string key =
                t.text + " @" + std::to_string(t.rect.min.x) + "," + std::to_string(t.rect.min.y);
            out[key] += screen.letters(static_cast<int>(i)).count;
        }
        return out;
    }
    SceneRig rig;
    RenderedScreen screen;
};

// A message shows on its own plate, over none of the buttons' captions
// that were there before it, and says what it has to say.
TEST(PanelPicturesTest, AMessageCoversNothingAndSaysItAll) {
    struct Case {
        const char* name;
        const char* scene;
        std::function<void(SceneRig&)> before;
        std::function<void(SceneRig&)> show;
        const char* words;
        Bounds within;
    };
    const Bounds screen{{0, 0}, {1, 1}};
    const Case cases[] = {
        {"bones for a video, on the menu", "mainmenu", [](SceneRig&) {},
         [](SceneRig& r) { r.engine.findFirst<mainpanelscritp>()->GiveReward(); },
         "5 bones has been added to your account: 6 in all", screen},
        {"a hero chosen, in the store", "mainmenu",
         [](SceneRig& r) {
             click(r, "Storebtn");
             r.sim.closeCovering();
             r.frames(2);
         },
         [](SceneRig& r) { click(r, "PlayerSelecion(2)"); }, "Player Has been Selected", screen},
        {"too few bones, on the revive offer",
         "play",
         [](SceneRig& r) { miss(r); },
         [](SceneRig& r) { click(r, "ReviveWithBones"); },
         "You Don't Have Enough Bones",
         // The offer's card.
         {{0.08f, 0.2f}, {0.92f, 0.76f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnScene drawn(c.scene, 1);
        c.before(drawn.rig);
        drawn.rig.frames(1);
        std::map<std::string, std::size_t> before = drawn.captionsShown();
        c.show(drawn.rig);
        drawn.rig.frames(1);
        std::map<std::string, std::size_t> after = drawn.captionsShown();
        for (const auto& [text, shown] : before) {
            EXPECT_GE(after[text], shown) << text << " is covered";
        }
        int n = drawn.screen.textIndex(c.words);
        ASSERT_GE(n, 0) << "no message \"" << c.words << "\"";
        RenderedScreen::Letters m = drawn.screen.letters(n);
        ASSERT_GT(m.count, 50u) << "the message shows";
        RenderedScreen::Pixels inside = RenderedScreen::pixelsOf(c.within);
        EXPECT_TRUE(m.x0 >= inside.x0 && m.x1 < inside.x1 && m.y0 >= inside.y0 && m.y1 < inside.y1)
            << "the message's letters lie from (" << m.x0 << ", " << m.y0 << ") to (" << m.x1 << ", " << m.y1
            << ")";
    }
}

// Every button's caption, in the font file the desktop finds and in the
// game's own bitmap letters, is drawn wholly inside its button: letters,
// dark edge and all, however long it is and wherever it breaks its lines.
TEST(PanelPicturesTest, EveryCaptionIsDrawnInsideItsButtonInBothFonts) {
    struct Panel {
        const char* name;
        const char* scene;
        std::function<void(SceneRig&)> reach;
    };
    const Panel panels[] = {
        {"the main menu", "mainmenu",
         [](SceneRig&) {
         }},
        {"the store", "mainmenu",
         [](SceneRig& r) {
             click(r, "Storebtn");
             r.sim.closeCovering();
             r.frames(2);
         }},
        {"the modes", "mainmenu",
         [](SceneRig& r) {
             click(r, "StartBtn");
         }},
        {"the daily rewards", "mainmenu",
         [](SceneRig& r) {
             click(r, "RewardBtn");
         }},
        {"the exit question", "mainmenu",
         [](SceneRig& r) {
             click(r, "Exitbtn");
         }},
        {"the pause panel", "play",
         [](SceneRig& r) {
             click(r, "pausebutton");
         }},
        {"the revive offer", "play",
         [](SceneRig& r) {
             miss(r);
         }},
        {"the fail panel", "play",
         [](SceneRig& r) {
             miss(r);
             click(r, "failfunction");
         }},
    };
    const std::string fontFile = findFontFile();
    ASSERT_FALSE(fontFile.empty()) << "no font file found (fonts-dejavu-core gives one)";
    const std::pair<const char*, std::string> fonts[] = {{"the font file", fontFile},
                                                         {"the bitmap letters", ""}};
    for (const auto& [fontName, font] : fonts) {
        for (const Panel& p : panels) {
            SCOPED_TRACE(std::string(p.name) + ", " + fontName);
            DrawnScene drawn(p.scene, 1, 0, font);
            p.reach(drawn.rig);
            drawn.screen.drawEachTextAlone(true);
            drawn.rig.frames(1);
            std::size_t captions = 0;
            for (std::size_t i = 0; i < drawn.screen.texts().size(); ++i) {
                const RenderedScreen::Text& t = drawn.screen.texts()[i];
                const Button* on = nullptr;
                for (const Button* b : drawn.rig.engine.buttons()) {
                    // The smallest button under the caption's middle.
                    auto area = [](Bounds r) {
                        return (r.max.x - r.min.x) * (r.max.y - r.min.y);
                    };
                    if (b->focusable() && b->isActiveAndEnabled() && b->rect().contains(t.rect.center()) &&
                        (on == nullptr || area(b->rect()) < area(on->rect()))) {
                        on = b;
                    }
                }
                if (on == nullptr || t.text.empty() || t.color.a <= 0.0f) {
                    continue;
                }
                ++captions;
                RenderedScreen::Letters drawnText = drawn.screen.pictureOf(static_cast<int>(i));
                ASSERT_GT(drawnText.count, 0u) << "\"" << t.text << "\" is drawn";
                // Every pixel the button's rectangle touches, even in part.
                Bounds r = on->rect();
                int x0 = static_cast<int>(std::floor(r.min.x * RenderedScreen::kWidth));
                int x1 = static_cast<int>(std::ceil(r.max.x * RenderedScreen::kWidth));
                int y0 = static_cast<int>(std::floor((1.0f - r.max.y) * RenderedScreen::kHeight));
                int y1 = static_cast<int>(std::ceil((1.0f - r.min.y) * RenderedScreen::kHeight));
                EXPECT_TRUE(drawnText.x0 >= x0 && drawnText.x1 < x1 && drawnText.y0 >= y0 &&
                            drawnText.y1 < y1)
                    << "\"" << t.text << "\" lies from (" << drawnText.x0 << ", " << drawnText.y0 << ") to ("
                    << drawnText.x1 << ", " << drawnText.y1 << "), its button from (" << x0 << ", " << y0
                    << ") to (" << x1 - 1 << ", " << y1 - 1 << ")";
            }
            EXPECT_GT(captions, 0u) << "no caption drawn";
        }
    }
}

// However long the balance, it keeps clear of the wallet's cart button.
TEST(PanelPicturesTest, ALongBalanceStaysClearOfTheCartButton) {
    for (int coins : {7, 1234567, 2147483647, -2147483647}) {
        DrawnScene drawn("mainmenu", 0, coins);
        drawn.rig.frames(1);
        int n = drawn.screen.textIndex(std::to_string(coins));
        ASSERT_GE(n, 0) << coins;
        RenderedScreen::Letters digits = drawn.screen.letters(n);
        ASSERT_GT(digits.count, 0u) << coins;
        RenderedScreen::Pixels cart =
            RenderedScreen::pixelsOf(drawn.rig.engine.findButton("StoreBtn")->rect());
        EXPECT_LT(digits.x1, cart.x0) << coins << " runs under the cart button";
    }
}

// The classic run shows one hero, the player's, and no block but its
// pillars, all the way along its first seconds.
TEST(PanelPicturesTest, TheClassicRunDrawsOnlyTheHeroAndThePillars) {
    SceneRig rig({.scene = "classic"});
    RecordingRenderer drawn;
    rig.engine.setRenderer(&drawn);
    rig.start();
    for (int i = 0; i < 12; ++i) {
        rig.seconds(0.25f);
        std::size_t pillars = 0;
        for (GameObject* o : rig.engine.objects()) {
            const Sprite* s = o->getComponent<Sprite>();
            if (o->tag() == "Pilar" && o->activeInHierarchy() && s != nullptr && s->isActiveAndEnabled()) {
                ++pillars;
            }
        }
        std::size_t heroes = 0;
        std::size_t blocks = 0;
        for (const std::string& image : drawn.sprites()) {
            heroes += image.rfind("hero", 0) == 0 ? 1 : 0;
            blocks += image == "pillar" ? 1 : 0;
        }
        EXPECT_EQ(heroes, 1u) << "at " << (i + 1) * 0.25 << " s";
        EXPECT_EQ(blocks, pillars) << "at " << (i + 1) * 0.25 << " s";
    }
    rig.engine.setRenderer(nullptr);
}

}  // namespace
}  // namespace pillars::test
