#include "replay/Autoplayer.h"
#include "support/RunFixture.h"

namespace pillars::test {
namespace {

TEST(AutoplayerMenuTest, GoesFromTheMenuThroughTheTutorialIntoTheRun) {
    log::setStderrEnabled(false);
    PreferenceStore store = PreferenceStore::openInMemory();
    Engine engine;
    engine.setPreferences(&store);
    addGameScenes(engine.scenes());
    Autoplayer bot(engine);
    engine.setInputBackend(&bot);
    LogCapture logs;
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
    EXPECT_EQ(Prefs(store).readInt(keys::First), 1);
    EXPECT_TRUE(logs.contains("fail function")) << "it plays the run on";
    log::setStderrEnabled(true);
}

}  // namespace
}  // namespace pillars::test
