/*
 * Checks the list of scenes the game registers: first the names and build positions in a registry
 * of its own, then, through a running engine, that each position from 1 to 5 loads a scene with a
 * stick in it. The menu is loaded again before each position, so that each scene is entered from
 * there.
 */
#include <gtest/gtest.h>

#include "ads/AdsManager.h"
#include "classic_run/genratestick.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/SceneRegistry.h"
#include "run/NEWSTICK.h"
#include "run/TutorialManager.h"
#include "scenes/BuildList.h"
#include "screens/mainpanelscritp.h"
#include "storage/PreferenceStore.h"

namespace pillars::test {
namespace {

TEST(BuildListTest, GameStartsInTheMenuAndEveryModeLeadsToAStickToPlay) {
    SceneRegistry scenes;
    addGameScenes(scenes);
    std::vector<std::string> names;
    for (const SceneInfo* s : scenes.all()) {
        names.push_back(std::to_string(s->buildPosition) + " " + s->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"0 mainmenu", "1 play", "2 tutorial", "3 play-swift",
                                               "4 classic", "5 play-narrow"}));

    log::setStderrEnabled(false);
    // The engine keeps the store's address, so the store is declared first and destroyed last.
    PreferenceStore store = PreferenceStore::openInMemory();
    Engine engine;
    engine.setPreferences(&store);
    addGameScenes(engine.scenes());
    for (int position = 1; position <= 5; ++position) {
        engine.loadSceneNow("mainmenu");
        engine.step(1.0f / 60.0f);
        ASSERT_NE(engine.findFirst<mainpanelscritp>(), nullptr);
        engine.loadScene(position);
        engine.step(1.0f / 60.0f);
        // One of the three components is enough; which scene holds which is not pinned here.
        bool stick = engine.findFirst<NEWSTICK>() != nullptr ||
                     engine.findFirst<TutorialManager>() != nullptr ||
                     engine.findFirst<genratestick>() != nullptr;
        EXPECT_TRUE(stick) << position;
        EXPECT_NE(engine.findFirst<AdsManager>(), nullptr) << "the ad objects come along";
    }
    log::setStderrEnabled(true);
}

}  // namespace
}  // namespace pillars::test
