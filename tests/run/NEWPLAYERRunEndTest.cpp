#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "replay/Autoplayer.h"
#include "support/RunFixture.h"
#include "support/SaveRecorder.h"

namespace pillars::test {
namespace {

// What one run (one load of the run scene) gave.
struct RunTally {
    bool ended = false;  // its fail panel was seen
    int failLines = 0;
    int failEvents = 0;
};

// A long autoplayed session of a poor player on the simulated ad networks
// (so that videos, revives, declines and crashes all come up), tallied run
// by run.
std::vector<RunTally> playRuns(std::uint64_t seed, int frameCount, float skill) {
    SceneRig rig({.scene = "", .seed = seed, .simulatedAds = true, .analytics = true});
    Engine& engine = rig.engine;
    const FakeAnalytics& analytics = rig.analytics;
    Autoplayer bot(engine, skill, seed);
    engine.setInputBackend(&bot);

    int failLines = 0;
    int listener = log::addListener([&](const LogLine& line) {
        if (line.text == "fail function") {
            ++failLines;
        }
    });
    auto failEvents = [&] {
        return static_cast<int>(
            std::count_if(analytics.events.begin(), analytics.events.end(),
                          [](const std::string& e) { return e.rfind("Player_Has_Reached_at_", 0) == 0; }));
    };

    std::vector<RunTally> runs;
    std::uint32_t loads = ~0u;
    ObjectRef failpanel;
    int linesBefore = 0;
    int eventsBefore = 0;
    auto close = [&] {
        if (!runs.empty()) {
            runs.back().failLines = failLines - linesBefore;
            runs.back().failEvents = failEvents() - eventsBefore;
        }
    };
    engine.loadSceneNow("play");
    for (int i = 0; i < frameCount; ++i) {
        if (engine.sceneLoads() != loads) {
            close();
            loads = engine.sceneLoads();
            linesBefore = failLines;
            eventsBefore = failEvents();
            runs.emplace_back();
            NEWPLAYER* hero = engine.findFirst<NEWPLAYER>();
            failpanel = hero != nullptr ? hero->failpanel : ObjectRef();
        }
        engine.step(1.0f / 60.0f);
        if (GameObject* panel = failpanel.get(); panel != nullptr && panel->activeInHierarchy()) {
            runs.back().ended = true;
        }
    }
    close();
    log::removeListener(listener);
    return runs;
}

// Every run ends exactly once: the fail panel seen, one "fail function" and
// one analytics event, or (the run still going at the end) none of them.
TEST(NEWPLAYERRunEnd, EveryAutoplayedRunEndsExactlyOnce) {
    std::vector<RunTally> runs = playRuns(3, 110'000, 0.4f);
    int ended = 0;
    int lines = 0;
    int events = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        const RunTally& r = runs[i];
        EXPECT_EQ(r.failLines, r.ended ? 1 : 0);
        EXPECT_EQ(r.failEvents, r.ended ? 1 : 0);
        ended += r.ended ? 1 : 0;
        lines += r.failLines;
        events += r.failEvents;
    }
    EXPECT_EQ(lines, ended);
    EXPECT_EQ(events, ended);
    // A session that long with that player has had plenty of ends.
    EXPECT_GT(ended, 50);
}

// The run scene with analytics, played by a perfect player up to a score
// and then left, by hand, in each of the ways a player leaves a run.
class LeftRunTest : public SceneFixture {
public:
    LeftRunTest() : SceneFixture({.scene = "play", .seed = 4, .analytics = true}) {}

    Gamemanager1& manager() { return *engine.findFirst<Gamemanager1>(); }
    NEWSTICK& stick() { return *engine.findFirst<NEWSTICK>(); }
    NEWPLAYER& hero() { return *engine.findFirst<NEWPLAYER>(); }

    bool readyForTurn() {
        return !hero().havetarget && stick().large && stick().transform().localScale().y == 0.0f;
    }
    // Plays until the score is at least `score` and a new turn can begin.
    void playTo(int score) {
        Autoplayer bot(engine, 1.0f, 5);
        engine.setInputBackend(&bot);
        for (int i = 0; i < 60 * 900 && !(manager().socre >= score && readyForTurn()); ++i) {
            frames(1);
        }
        engine.setInputBackend(nullptr);
        ASSERT_GE(manager().socre, score);
        ASSERT_TRUE(readyForTurn());
    }
    // A stick that lands, then a tap as the hero sets out: upside down, it
    // runs into the next pillar's side.
    void crash() {
        Bounds next = manager().nextcube->getComponent<Sprite>()->worldBounds();
        float base = stick().transform().position().x;
        float perFrame = kStep * stick().sclaingspeed;
        float aim = next.min.x + 0.2f * (next.max.x - next.min.x);
        holdFrames(static_cast<int>(std::lround((aim - base) / perFrame)));
        for (int i = 0; i < 120 && !hero().havetarget; ++i) {
            frames(1);
        }
        ASSERT_TRUE(hero().havetarget) << "the stick landed and the hero walks";
        frames(2);
        tap();
        for (int i = 0; i < 120 && !hero().isfaling; ++i) {
            frames(1);
        }
        ASSERT_TRUE(hero().isfaling) << "the hero crashed";
        ASSERT_FALSE(hero().runEnded()) << "and its run ends half a second later";
    }
    void backThenLeave() {
        engine.input().push(InputEvent::BackDown);
        frames(2);
        engine.input().push(InputEvent::BackUp);
        frames(1);
        Button* leave = engine.findButton("yesbuttonclick");
        ASSERT_NE(leave, nullptr) << "the pause panel asks whether to leave";
        engine.input().push(InputEvent::PrimaryDown, leave->rect().center());
        engine.input().push(InputEvent::PrimaryUp, leave->rect().center());
        frames(3);
        ASSERT_EQ(engine.activeScene()->name, "mainmenu");
    }
    std::size_t endEvents() const {
        return static_cast<std::size_t>(
            std::count_if(analytics.events.begin(), analytics.events.end(),
                          [](const std::string& e) { return e.rfind("Player_Has_Reached_at_", 0) == 0; }));
    }
};

// However a run is left, it ends once: its best kept on disk, one end and
// one analytics event, carrying that best.
TEST_F(LeftRunTest, ALeftRunEndsOnceAndKeepsItsBest) {
    struct Way {
        const char* name;
        bool crashFirst;
        std::function<void(LeftRunTest&)> leave;
    };
    const std::vector<Way> ways = {
        {"back, then Leave", false,
         [](LeftRunTest& t) {
             t.backThenLeave();
         }},
        {"a restart", false,
         [](LeftRunTest& t) {
             t.engine.loadScene(t.engine.activeBuildPosition());
         }},
        {"the game closed", false,
         [](LeftRunTest& t) {
             t.engine.closeScene();
         }},
        {"a crash, then back and Leave during the fall", true,
         [](LeftRunTest& t) {
             t.backThenLeave();
         }},
        {"a crash, then the game closed during the fall", true,
         [](LeftRunTest& t) {
             t.engine.closeScene();
         }},
    };
    std::int32_t lastShown = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A fresh run each time, each going further than the last.
        engine.loadSceneNow("play");
        frames(1);
        analytics.events.clear();
        logs.clear();
        SaveRecorder saves(store);
        playTo(lastShown + 2);
        if (way.crashFirst) {
            crash();
        }
        std::int32_t shown = manager().socre;
        lastShown = shown;
        way.leave(*this);
        if (engine.activeScene() != nullptr) {
            seconds(3.0f);
        }
        ASSERT_TRUE(prefs().has(keys::best));
        EXPECT_EQ(prefs().readInt(keys::best), shown);
        EXPECT_TRUE(saves.has("best=" + std::to_string(shown))) << "saved at once";
        EXPECT_EQ(endEvents(), 1u);
        EXPECT_EQ(std::count(analytics.events.begin(), analytics.events.end(),
                             "Player_Has_Reached_at_" + std::to_string(shown)),
                  1);
        EXPECT_EQ(logs.count("fail function") + logs.count("run left"), 1u);
    }
}

}  // namespace
}  // namespace pillars::test
