#include "replay/Autoplayer.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

TEST(AutoplayerMenuTest, GoesFromTheMenuThroughTheTutorialIntoTheRun) {
    SceneRig rig({.scene = ""});
    Engine& engine = rig.engine;
    Autoplayer bot(engine);
    engine.setInputBackend(&bot);
    engine.loadSceneNow("mainmenu");
    std::vector<std::string> visited{"mainmenu"};
    for (int i = 0; i < 60 * 60; ++i) {
        engine.step(1.0f / 60.0f);
        if (engine.activeScene()->name != visited.back()) {
            visited.push_back(engine.activeScene()->name);
        }
    }
    ASSERT_GE(visited.size(), 3u);
    EXPECT_EQ(visited[1], "tutorial");
    EXPECT_EQ(visited[2], "play");
    EXPECT_EQ(rig.prefs().readInt(keys::First), 1);
    EXPECT_TRUE(rig.logs.contains("fail function")) << "it plays the run on";
}

}  // namespace
}  // namespace pillars::test
