// Every run ends exactly once, and the best never falls behind a score the
// player saw: long autoplayed sessions from every scene, left and restarted
// at random moments.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic_run/player.h"
#include "engine/Button.h"
#include "replay/Autoplayer.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "screens/playpanel.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

constexpr int kFramesPerScene = 100'000;

// The autoplayer, and now and then, at a random moment of a run, the player
// leaves it: back and Leave on the pause panel, a restart, the menu, or
// another scene of the build list.
class Leaver : public InputBackend {
public:
    Leaver(Engine& engine, std::uint64_t seed)
        : engine_(engine), bot_(engine, 0.7f, seed), random_(seed + 77) {
        bot_.setPauseChance(0.001);
    }

    void poll(Input& input, std::uint64_t frame) override {
        if (leaving_ > 0) {
            --leaving_;
            if (Button* leave = engine_.findButton("yesbuttonclick");
                leave != nullptr && input.queued() == 0) {
                input.push(InputEvent::PrimaryDown, leave->rect().center());
                input.push(InputEvent::PrimaryUp, leave->rect().center());
                leaving_ = 0;
                ++leaves;
            }
            return;
        }
        bot_.poll(input, frame);
        if (input.queued() != 0 || random_.range(0, 400) != 0 || !inARun()) {
            return;
        }
        switch (random_.range(0, 4)) {
            case 0: {
                playpanel* screen = engine_.findFirst<playpanel>();
                if (screen == nullptr || !screen->isActiveAndEnabled() ||
                    !screen->mainpanel->activeInHierarchy()) {
                    return;
                }
                if (input.primaryHeld()) {
                    input.push(InputEvent::PrimaryUp);
                }
                input.push(InputEvent::BackDown);
                input.push(InputEvent::BackUp);
                leaving_ = 30;
                return;
            }
            case 1:
                engine_.loadScene(engine_.activeBuildPosition());
                break;
            case 2:
                engine_.loadScene("mainmenu");
                break;
            default:
                engine_.loadScene(random_.range(0, 6));
                break;
        }
        ++leaves;
    }

    int leaves = 0;

private:
    bool inARun() const { return engine_.findFirst<Gamemanager1>() != nullptr; }

    Engine& engine_;
    Autoplayer bot_;
    Random random_;
    int leaving_ = 0;
};

// One load of a scene, as far as its run goes.
struct SceneRun {
    std::string scene;
    int failLines = 0;
    int leftLines = 0;
    bool classicFailed = false;
    std::size_t events = 0;
    std::int32_t highestShown = 0;
};

bool isClassic(const SceneRun& r) { return r.scene == "classic"; }
bool hasHero(const SceneRun& r) { return r.scene != "mainmenu" && !isClassic(r); }

class RunEndProperty : public ::testing::TestWithParam<const char*> {};

TEST_P(RunEndProperty, EachRunEndsOnceAndTheBestKeepsUpWithTheScoresShown) {
    SceneRig rig({.scene = "", .seed = 11, .simulatedAds = true, .analytics = true, .returningPlayer = true});
    Engine& engine = rig.engine;
    Leaver leaver(engine, 11);
    engine.setInputBackend(&leaver);
    std::vector<SceneRun> runs;
    int listener = log::addListener([&](const LogLine& line) {
        if (runs.empty()) {
            return;
        }
        if (line.text == "fail function") {
            ++runs.back().failLines;
        } else if (line.text == "run left") {
            ++runs.back().leftLines;
        }
    });
    auto endEvents = [&] {
        return static_cast<std::size_t>(
            std::count_if(rig.analytics.events.begin(), rig.analytics.events.end(),
                          [](const std::string& e) { return e.rfind("Player_Has_Reached_at_", 0) == 0; }));
    };
    std::size_t eventsBefore = 0;
    std::int32_t highestEnded = 0;
    auto close = [&] {
        if (runs.empty()) {
            return;
        }
        SceneRun& r = runs.back();
        r.events = endEvents() - eventsBefore;
        highestEnded = std::max(highestEnded, r.highestShown);
        Prefs prefs(rig.store);
        if (highestEnded > 0) {
            ASSERT_TRUE(prefs.has(keys::best)) << "run " << runs.size() << " in " << r.scene;
            ASSERT_GE(prefs.readInt(keys::best), highestEnded) << "run " << runs.size() << " in " << r.scene;
        }
    };

    engine.loadSceneNow(GetParam());
    std::uint32_t loads = ~0u;
    for (int frame = 0; frame < kFramesPerScene; ++frame) {
        if (engine.sceneLoads() != loads) {
            close();
            loads = engine.sceneLoads();
            eventsBefore = endEvents();
            runs.push_back({.scene = engine.activeScene()->name});
        }
        engine.step(SceneRig::kStep);
        SceneRun& r = runs.back();
        if (const Gamemanager1* m = engine.findFirst<Gamemanager1>()) {
            r.highestShown = std::max(r.highestShown, m->socre);
        }
        if (const player* classic = engine.findFirst<player>(); classic != nullptr && classic->isfailed) {
            r.classicFailed = true;
        }
    }
    engine.closeScene();
    close();
    log::removeListener(listener);
    engine.setInputBackend(nullptr);

    int ended = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const SceneRun& r = runs[i];
        SCOPED_TRACE("run " + std::to_string(i) + " in " + r.scene);
        if (hasHero(r)) {
            EXPECT_EQ(r.failLines + r.leftLines, 1);
            EXPECT_EQ(r.events, 1u);
        } else if (isClassic(r)) {
            EXPECT_EQ((r.classicFailed ? 1 : 0) + r.leftLines, 1);
            EXPECT_EQ(r.failLines, 0);
            EXPECT_EQ(r.events, 0u);
        } else {
            EXPECT_EQ(r.failLines + r.leftLines, 0);
            EXPECT_EQ(r.events, 0u);
        }
        ended += r.failLines + (r.classicFailed ? 1 : 0);
    }
    // Runs ended by play and by leaving, both many times over.
    EXPECT_GT(ended, 20);
    EXPECT_GT(leaver.leaves, 20);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, RunEndProperty,
                         ::testing::Values("mainmenu", "play", "tutorial", "play-swift", "classic",
                                           "play-narrow"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace pillars::test
