/*
 * Loads the run scenes and reads back how they were set up: the sprite images of the hero and the
 * stick against the stored choice, then the background, walking speed and pillar width of two
 * variants against the plain run. The fixture starts without a scene, so a preference can be
 * written before the load that has to pick it up.
 */
#include <optional>

#include <gtest/gtest.h>

#include "engine/Image.h"
#include "engine/Sprite.h"
#include "run/CamerMove.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "run/backgroundimagemove.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

// Each test loads the scenes it compares.
class PlaySceneTest : public SceneFixture {
protected:
    PlaySceneTest() : SceneFixture({.scene = ""}) {}

    // Both helpers dereference what they find unchecked, so a run scene must be loaded first.
    std::string heroLook() {
        return engine.findFirst<NEWPLAYER>()->gameObject().getComponent<Sprite>()->image();
    }
    std::string stickLook() {
        return engine.findFirst<NEWSTICK>()->gameObject().getComponent<Sprite>()->image();
    }
};

TEST_F(PlaySceneTest, HeroWearsTheChosenLook) {
    struct Case {
        std::optional<std::int32_t> player;
        const char* look;
    };
    // The cases share one store and the order counts: the missing key has to come first, since
    // nothing removes it later. The 4 comes right after the 3, so "hero" there also shows that the
    // look is not carried over from the load before.
    const Case cases[] = {{std::nullopt, "hero"}, {1, "hero-1"}, {3, "hero-3"}, {4, "hero"}, {-2, "hero"}};
    for (const Case& c : cases) {
        if (c.player) {
            Prefs(store).writeInt(keys::Player, *c.player);
        }
        loadScene("play");
        EXPECT_EQ(heroLook(), c.look) << (c.player ? std::to_string(*c.player) : "missing");
    }
}

TEST_F(PlaySceneTest, StickIsTheOneBoughtLast) {
    // Nothing is stored yet at this first load, which gives the plain "stick".
    loadScene("play");
    EXPECT_EQ(stickLook(), "stick");
    Prefs(store).writeInt(keys::SelectedStick, 4);
    loadScene("play");
    EXPECT_EQ(stickLook(), "stick-4");
}

TEST_F(PlaySceneTest, VariantsAreTheRunWithOtherValues) {
    struct Case {
        const char* scene;
        const char* background;
        float walk;
        float pillarUnit;
    };
    const Case cases[] = {
        {"play", "", 6.0f, 1.0f},
        {"play-swift", "background-night", 10.0f, 1.0f},
        {"play-narrow", "background-dawn", 6.0f, 0.8f},
    };
    for (const Case& c : cases) {
        loadScene(c.scene);
        const auto& pictures = engine.findFirst<backgroundimagemove>()->backgroundarray;
        if (*c.background != '\0') {
            EXPECT_EQ(pictures, std::vector<std::string>{c.background}) << c.scene;
        } else {
            // For the plain run only the number of pictures is pinned, not their names.
            EXPECT_EQ(pictures.size(), 3u);
        }
        EXPECT_EQ(engine.findFirst<NEWPLAYER>()->movespeed, c.walk) << c.scene;
        // The unit width is the size of the sprite that new pillars are made from, while the 1.5
        // below is measured in the world. In play-narrow the first is 0.8 and the second still
        // 1.5.
        const GameObject& pillar = *engine.findFirst<Gamemanager1>()->cubetogenerate;
        EXPECT_EQ(pillar.getComponent<Sprite>()->size().x, c.pillarUnit) << c.scene;
        // The pillars placed at the start keep their widths.
        const GameObject& first = *engine.findFirst<Gamemanager1>()->previous;
        Bounds b = first.getComponent<Sprite>()->worldBounds();
        EXPECT_NEAR(b.max.x - b.min.x, 1.5f, 1e-4f) << c.scene;
    }
}

}  // namespace
}  // namespace pillars::test
