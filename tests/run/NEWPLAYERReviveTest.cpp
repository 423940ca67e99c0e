#include <functional>
#include <string_view>
#include <vector>

#include "replay/InputScript.h"
#include "replay/ScriptEventPlayer.h"
#include "run/destroycoin.h"
#include "support/RunFixture.h"
#include "support/SaveRecorder.h"

namespace pillars::test {
namespace {

constexpr double kScriptStep = 1.0 / 60.0;

// Plays an input script the way `pillars sim` does: each line in the first
// frame that starts at or after its time.
class ScriptInput : public InputBackend {
public:
    explicit ScriptInput(Engine& engine) : engine_(engine) {}
    void load(std::string_view text) {
        events_ = parseInputScript(text);
        next_ = 0;
        start_ = engine_.time().frameCount();
    }
    void poll(Input& /*input*/, std::uint64_t frame) override {
        while (next_ < events_.size() && start_ + scriptFrameOf(events_[next_].time, kScriptStep) <= frame) {
            playScriptEvent(engine_, events_[next_]);
            ++next_;
        }
    }

private:
    Engine& engine_;
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
    std::uint64_t start_ = 0;
};

// The run scene of seed 3 on a store holding 10 bones with the tutorial done,
// on the simulated ad networks (a video is always ready and watched), played
// from an input script.
class ScriptedRunTest : public SceneFixture {
protected:
    // The scene is loaded by play(), with its script.
    ScriptedRunTest()
        : SceneFixture(
              {.scene = "", .seed = 3, .simulatedAds = true, .analytics = true, .returningPlayer = true}) {}

    void SetUp() override {
        SceneFixture::SetUp();
        engine.setInputBackend(&script);
    }

    // The script from the start of the session, up to `seconds`.
    void play(std::string_view text, float seconds) {
        script.load(text);
        engine.loadSceneNow("play");
        frames(static_cast<int>(std::lround(seconds / kStep)));
    }
    // More script, timed from now, in the scene as it is.
    void continueWith(std::string_view text, float seconds) {
        script.load(text);
        frames(static_cast<int>(std::lround(seconds / kStep)));
    }

    NEWPLAYER* hero() { return engine.findFirst<NEWPLAYER>(); }
    Gamemanager1& manager() { return *engine.findFirst<Gamemanager1>(); }
    NEWSTICK& stick() { return *engine.findFirst<NEWSTICK>(); }
    static Bounds boundsOf(const GameObject& o) { return o.getComponent<Sprite>()->worldBounds(); }

    // The pillar whose top the given x lies on, if any.
    GameObject* pillarUnder(float x) {
        for (GameObject* o : engine.objects()) {
            if (o->activeInHierarchy() && o->compareTag("Pilar") && o->getComponent<Sprite>() != nullptr) {
                Bounds b = boundsOf(*o);
                if (x > b.min.x && x < b.max.x) {
                    return o;
                }
            }
        }
        return nullptr;
    }

    std::size_t failEvents() const {
        return static_cast<std::size_t>(
            std::count_if(analytics.events.begin(), analytics.events.end(),
                          [](const std::string& e) { return e.rfind("Player_Has_Reached_at_", 0) == 0; }));
    }

    // An ordinary turn aimed at the next pillar, a quarter of its width left
    // of its centre (clear of the perfect window); true if the hero got there.
    bool landOnTheNextPillar() {
        Bounds next = boundsOf(*manager().nextcube);
        float aim = next.min.x + (next.max.x - next.min.x) * 0.25f;
        float base = stick().transform().position().x;
        int hold = static_cast<int>(std::lround((aim - base) / (kStep * stick().sclaingspeed)));
        int before = manager().socre;
        engine.input().push(InputEvent::PrimaryDown);
        frames(std::max(hold, 1));
        engine.input().push(InputEvent::PrimaryUp);
        seconds(3.0f);
        return manager().socre == before + 1 && hero() != nullptr && !hero()->isfaling &&
               !hero()->RevivePanel->activeSelf();
    }

    ScriptInput script{engine};
};

using NEWPLAYERReviveTest = ScriptedRunTest;

// Every way a revive is reached: the hero ends up upright on the pillar it
// missed, with the next pillar ahead and a fresh stick, the bones charged
// once (and stored), and the run goes on with an ordinary turn.
TEST_F(NEWPLAYERReviveTest, EveryReviveStandsTheHeroOnAPillarAndTheRunGoesOn) {
    struct Case {
        const char* name;
        const char* script;
        float seconds;
        int bones;
        bool upsideDownBefore;  // at 2.95 s, before any revive
    };
    const Case cases[] = {
        {"bones, the button pressed again after the revive",
         "0.5 press\n0.9 release\n2.5 click ReviveWithBones\n3.2 click ReviveWithBones\n", 4.5f, 7, false},
        {"bones, a tap while waiting past the stick's end",
         "0.5 press\n0.9 release\n2.1 tap\n3.0 click ReviveWithBones\n", 4.5f, 7, false},
        {"bones, flipped over the stick and still upside down",
         "0.5 press\n0.9 release\n1.85 tap\n3.0 click ReviveWithBones\n", 4.5f, 7, true},
        {"video", "0.5 press\n0.9 release\n3.0 click ReviveWithad\n", 7.0f, 10, false},
        {"video after a very long stick", "0.5 press\n10.5 release\n15.0 click ReviveWithad\n", 19.5f, 10,
         false},
    };
    // Each case on its own: a failed assertion ends that case, not the table.
    auto check = [this](const Case& c) {
        logs.clear();
        prefs().writeInt(keys::cherry, 10);
        play(c.script, 2.95f);
        ASSERT_NE(hero(), nullptr);
        EXPECT_EQ(hero()->transform().localScale().y < 0.0f, c.upsideDownBefore);
        seconds(c.seconds - 2.95f);

        EXPECT_EQ(logs.count("in Revive Function"), 1u);
        EXPECT_EQ(logs.count("fail function"), 0u);
        NEWPLAYER* h = hero();
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(h->isfaling);
        EXPECT_GT(h->transform().localScale().y, 0.0f) << "upright";
        EXPECT_FALSE(h->RevivePanel->activeSelf());
        EXPECT_TRUE(h->playpanel->activeSelf());
        EXPECT_EQ(h->cherrycount, c.bones);
        EXPECT_EQ(prefs().readInt(keys::cherry), c.bones);

        float x = h->transform().position().x;
        GameObject* under = pillarUnder(x);
        ASSERT_NE(under, nullptr) << "standing on nothing at x = " << x;
        EXPECT_GT(boundsOf(*manager().nextcube).min.x, boundsOf(*under).max.x) << "a pillar ahead";
        EXPECT_TRUE(stick().large);
        EXPECT_EQ(stick().transform().localScale().y, 0.0f);
        EXPECT_FLOAT_EQ(stick().transform().position().x, boundsOf(*under).max.x - 0.1f);

        EXPECT_TRUE(landOnTheNextPillar());
        EXPECT_EQ(logs.count("fail function"), 0u);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

// A run that has ended stays ended: the panel, its analytics event and its
// ad come once, whatever the falling hero touches afterwards.
TEST_F(NEWPLAYERReviveTest, EachRunEndsOnce) {
    struct Case {
        const char* name;
        const char* script;
        std::size_t revives;
    };
    const Case cases[] = {
        // The hero waits just inside the next pillar's side and falls onto it.
        {"declined beside a pillar", "0.5 press\n1.65 release\n4.0 click failfunction\n", 0},
        {"declined in the gap", "0.5 press\n0.9 release\n3.0 click failfunction\n", 0},
        {"crashed upside down into a pillar", "0.5 press\n1.9 release\n2.9 tap\n", 0},
        {"declined after a revive",
         "0.5 press\n0.9 release\n2.5 click ReviveWithBones\n3.5 press\n3.6 release\n6.5 click "
         "failfunction\n",
         1},
        // The short video's reward comes after the run has ended, while the
        // hero is still falling: nobody to revive.
        {"declined while the video plays",
         "0.5 press\n0.9 release\n2.6 click ReviveWithad\n3.0 click failfunction\n", 0},
    };
    sim.settings().videoSeconds = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        analytics.events.clear();
        play(c.script, 9.0f);
        EXPECT_EQ(logs.count("fail function"), 1u);
        EXPECT_EQ(failEvents(), 1u);
        EXPECT_EQ(logs.count("in Revive Function"), c.revives);
        EXPECT_EQ(logs.contains("in Case"),
                  std::string_view(c.script).find("ReviveWithad") != std::string_view::npos)
            << "the video's reward was handed out";
        EXPECT_EQ(hero(), nullptr) << "gone 2 s after the end";
        Transform& canvas = engine.findObject("canvas")->transform();
        EXPECT_FALSE(canvas.find("RevivePanel")->gameObject().activeSelf());
        EXPECT_TRUE(canvas.find("failpanel")->gameObject().activeSelf());
    }
}

using NEWPLAYERBonesTest = ScriptedRunTest;

// The bones spent on a revive and one picked up afterwards are the player's
// however the run is left: the next run starts with them, and they were on
// disk before the run was left (a killed game keeps them too).
TEST_F(NEWPLAYERBonesTest, BonesSpentOrPickedUpAreKeptHoweverTheRunIsLeft) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"left through pause",
         [this] {
             continueWith("0 click pausebutton\n0.5 click yesbuttonclick\n", 1.0f);
         }},
        {"restarted",
         [this] {
             engine.loadScene("play");
         }},
        {"killed",
         [] {
         }},
    };
    auto check = [this](const Case& c) {
        SaveRecorder saves(store);
        prefs().writeInt(keys::cherry, 10);
        play("0.5 press\n0.9 release\n2.5 click ReviveWithBones\n", 3.0f);
        ASSERT_NE(hero(), nullptr);
        ASSERT_EQ(hero()->cherrycount, 7);
        EXPECT_TRUE(saves.has("cherry=7")) << "the bones spent, on disk at once";

        // A bone in the gap ahead, walked under upside down.
        NEWPLAYER& h = *hero();
        float edge = boundsOf(*pillarUnder(h.transform().position().x)).max.x;
        float gapX = edge + 1.0f;
        ASSERT_LT(gapX + 0.6f, boundsOf(*manager().nextcube).min.x);
        engine.instantiate(*manager().cherryprefab, {gapX, 0, 0}, Quat::identity());
        h.transform().setPosition({edge + 0.3f, 0, 0});
        h.transform().setLocalScale({1, -1, 1});
        h.targetx = gapX + 0.5f;
        h.onpilar = false;
        h.havetarget = true;
        seconds(0.3f);
        ASSERT_EQ(h.cherrycount, 8);

        std::string lastSaved;
        for (const std::string& entry : saves.saved) {
            if (entry.rfind("cherry=", 0) == 0) {
                lastSaved = entry;
            }
        }
        EXPECT_EQ(lastSaved, "cherry=8") << "on disk before the run is left";
        c.leave();
        frames(2);
        engine.loadSceneNow("play");
        frames(1);
        ASSERT_NE(hero(), nullptr);
        EXPECT_EQ(hero()->cherrycount, 8);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

}  // namespace
}  // namespace pillars::test
