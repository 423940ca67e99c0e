// The revive offer as a player on one key meets it: what it shows, where
// the focus starts, and where the one key leads from there.
#include <string>

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/TextLabel.h"
#include "support/RunFixture.h"

namespace pillars::test {
namespace {

struct Case {
    int bones;
    bool videoReady;
    const char* firstFocus;
    const char* bonesLabel;
};

// A run on a store holding `bones`, the stick dropped by a tap of Space:
// too short, so that the hero stops in the gap and is offered a revive.
class OneKeyRun : public SceneRig {
public:
    explicit OneKeyRun(const Case& c) : SceneRig({.scene = "", .simulatedAds = true}) {
        Prefs p(store);
        p.writeInt(keys::cherry, c.bones);
        p.writeInt(keys::First, 1);
        sim.settings().videoReady = c.videoReady;
        start();
        loadScene("play");
        frames(30);
        key(Key::Space);
        seconds(3.0f);
    }
    void key(Key k) {
        engine.input().pushKey(k, true);
        engine.input().pushKey(k, false);
        frames(2);
    }
    bool shown(const char* name) {
        GameObject* o = engine.findObject(name);
        return o != nullptr && o->activeInHierarchy();
    }
    std::string focused() const {
        const Button* b = engine.focus().shown();
        return b != nullptr ? b->gameObject().name() : "-";
    }
};

const Case kCases[] = {
    {0, false, "failfunction", "You have 0 bones"},     {0, true, "ReviveWithad", "You have 0 bones"},
    {1, true, "ReviveWithad", "You have 1 bone"},       {2, false, "failfunction", "You have 2 bones"},
    {3, false, "ReviveWithBones", "You have 3 bones"},  {3, true, "ReviveWithBones", "You have 3 bones"},
    {10, true, "ReviveWithBones", "You have 10 bones"},
};

std::string nameOf(const Case& c) {
    return std::to_string(c.bones) + " bones, " + (c.videoReady ? "a video ready" : "no video");
}

TEST(ReviveOfferTest, TheFirstFocusIsTheFirstChoiceThePlayerCanTake) {
    for (const Case& c : kCases) {
        OneKeyRun run(c);
        SCOPED_TRACE(nameOf(c));
        ASSERT_TRUE(run.shown("RevivePanel"));
        EXPECT_EQ(run.focused(), c.firstFocus) << "shown as soon as the panel opens";
        auto* label = run.engine.findObject("revivebones")->getComponent<TextLabel>();
        EXPECT_EQ(label->text(), c.bonesLabel);
        Button* paid = run.engine.findButton("ReviveWithBones");
        Button* video = run.engine.findButton("ReviveWithad");
        EXPECT_EQ(paid->looksAvailable(), c.bones >= 3) << "drawn as a choice to take or not";
        EXPECT_EQ(video->interactable() && video->looksAvailable(), c.videoReady);
    }
}

TEST(ReviveOfferTest, OneConfirmAlwaysLeadsOn) {
    for (const Case& c : kCases) {
        for (Key confirm : {Key::Return, Key::Space}) {
            OneKeyRun run(c);
            SCOPED_TRACE(nameOf(c) + " by " + std::string(keyName(confirm)));
            ASSERT_TRUE(run.shown("RevivePanel"));
            run.key(confirm);
            run.frames(2);
            std::string first = c.firstFocus;
            if (first == "ReviveWithBones") {
                EXPECT_FALSE(run.shown("RevivePanel")) << "revived";
                EXPECT_EQ(run.prefs().readInt(keys::cherry), c.bones - 3);
            } else if (first == "ReviveWithad") {
                EXPECT_EQ(run.sim.covering().kind, AdSimulation::Covering::Kind::Video);
            } else {
                EXPECT_FALSE(run.shown("RevivePanel"));
                EXPECT_TRUE(run.shown("failpanel")) << "declined: the run's end";
            }
            EXPECT_FALSE(run.shown("Message")) << "no dead end at \"not enough bones\"";
        }
    }
}

}  // namespace
}  // namespace pillars::test
