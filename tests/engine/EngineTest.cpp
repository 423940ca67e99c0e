#include <gtest/gtest.h>

#include "core/Log.h"
#include "engine/Ref.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

using Journal = std::vector<std::string>;

TEST_F(EngineTest, HooksRunInOrderAndStartOnce) {
    Journal& j = journal;
    make("a").addComponent<Recorder>(&j, "a");
    frames(3);
    EXPECT_EQ(j, (Journal{"a:awake", "a:enable", "a:start", "a:update", "a:update", "a:update"}));
}

TEST_F(EngineTest, CreationHookSeesSceneValues) {
    struct Reads : ComponentBase<Reads> {
        int value = 1;
        int seenAtAwake = 0;
        void awake() override { seenAtAwake = value; }
    };
    auto& c = make("o").addComponent<Reads>();
    c.value = 42;  // set after adding, as a scene does
    frames(1);
    EXPECT_EQ(c.seenAtAwake, 42);
}

TEST_F(EngineTest, DisabledComponentAwakesButNeitherStartsNorUpdatesUntilEnabled) {
    Journal& j = journal;
    auto& r = make("a").addComponent<Recorder>(&j, "a");
    r.setEnabled(false);
    frames(2);
    EXPECT_EQ(j, (Journal{"a:awake"}));
    r.setEnabled(true);
    frames(1);
    r.setEnabled(false);
    r.setEnabled(true);
    frames(1);
    EXPECT_EQ(j,
              (Journal{"a:awake", "a:enable", "a:start", "a:update", "a:disable", "a:enable", "a:update"}));
}

TEST_F(EngineTest, InactiveObjectWaitsForActivationAndChildrenFollowParent) {
    Journal& j = journal;
    GameObject& parent = make("p");
    GameObject& child = make("c", &parent);
    child.addComponent<Recorder>(&j, "c");
    parent.setActive(false);
    frames(1);
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());

    parent.setActive(true);
    frames(1);
    parent.setActive(false);
    frames(1);
    EXPECT_EQ(j, (Journal{"c:awake", "c:enable", "c:start", "c:update", "c:disable"}));
}

TEST_F(EngineTest, MovingUnderAnInactiveParentSwitchesOff) {
    Journal& j = journal;
    GameObject& hidden = make("hidden");
    hidden.setActive(false);
    GameObject& o = make("o");
    o.addComponent<Recorder>(&j, "o");
    frames(1);
    o.transform().setParent(&hidden.transform());
    EXPECT_FALSE(o.activeInHierarchy());
    frames(1);
    o.transform().setParent(nullptr);
    frames(1);
    EXPECT_EQ(j,
              (Journal{"o:awake", "o:enable", "o:start", "o:update", "o:disable", "o:enable", "o:update"}));
}

TEST_F(EngineTest, ObjectsMadeDuringUpdateWaitForTheNextFrame) {
    Journal& j = journal;
    struct Spawner : ComponentBase<Spawner> {
        Journal* j = nullptr;
        bool done = false;
        void update() override {
            if (!done) {
                done = true;
                GameObjectDef def;
                def.name = "late";
                engine().createObject(def).addComponent<Recorder>(j, "late");
                j->push_back("spawned");
            }
        }
    };
    make("s").addComponent<Spawner>().j = &j;
    frames(1);
    EXPECT_EQ(j, (Journal{"spawned", "late:awake", "late:enable"}));
    frames(1);
    EXPECT_EQ(j, (Journal{"spawned", "late:awake", "late:enable", "late:start", "late:update"}));
}

TEST_F(EngineTest, DestroyHappensAtEndOfFrameWithChildrenAndHandlesGoStale) {
    Journal& j = journal;
    GameObject& parent = make("p");
    GameObject& child = make("c", &parent);
    child.addComponent<Recorder>(&j, "c");
    frames(1);
    ObjectRef parentRef(&parent);
    ObjectRef childRef(&child);
    Ref<Recorder> rec(child.getComponent<Recorder>());

    engine.destroy(parent);
    EXPECT_TRUE(parentRef.alive()) << "still there until the frame ends";
    EXPECT_TRUE(childRef->isDestroying());
    frames(1);
    EXPECT_FALSE(parentRef.alive());
    EXPECT_FALSE(childRef.alive());
    EXPECT_FALSE(rec.alive());
    EXPECT_THROW(rec->update(), MissingObjectError);
    EXPECT_EQ(j.back(), "c:destroy");

    // A new object in the same slot is not reachable through the old handle.
    GameObject& reused = make("new");
    EXPECT_TRUE(reused.id().index == parentRef.id().index || reused.id().index == childRef.id().index);
    EXPECT_FALSE(parentRef.alive());
    EXPECT_FALSE(childRef.alive());
}

TEST_F(EngineTest, DelayedDestroyCountsGameTime) {
    GameObject& o = make("o");
    ObjectRef ref(&o);
    engine.destroy(o, 0.5f);
    frames(29);
    EXPECT_TRUE(ref.alive());
    engine.time().setTimeScale(0.0f);
    frames(100);
    EXPECT_TRUE(ref.alive()) << "time scale 0 holds the delay";
    engine.time().setTimeScale(1.0f);
    frames(1);
    EXPECT_FALSE(ref.alive());
}

TEST_F(EngineTest, ErrorInHookIsLoggedAndFrameGoesOn) {
    struct Throws : ComponentBase<Throws> {
        void update() override { throw std::runtime_error("boom"); }
    };
    Journal& j = journal;
    make("bad").addComponent<Throws>();
    make("good").addComponent<Recorder>(&j, "good");
    LogCapture capture;
    frames(1);
    EXPECT_TRUE(capture.contains("update of bad: boom"));
    EXPECT_EQ(j.back(), "good:update");
}

TEST_F(EngineTest, FindFirstTakesFirstActiveInCreationOrder) {
    struct Marker : ComponentBase<Marker> {};
    GameObject& a = make("a");
    GameObject& b = make("b");
    GameObject& c = make("c");
    a.addComponent<Marker>();
    b.addComponent<Marker>();
    c.addComponent<Marker>();
    a.setActive(false);
    EXPECT_EQ(&engine.findFirst<Marker>()->gameObject(), &b);
    engine.destroy(b);
    frames(1);
    EXPECT_EQ(&engine.findFirst<Marker>()->gameObject(), &c);
    c.setActive(false);
    EXPECT_EQ(engine.findFirst<Marker>(), nullptr);
}

TEST_F(EngineTest, StaleIdFromAnotherEngineResolvesToNothing) {
    ObjectRef ref;
    {
        Engine other;
        ref = ObjectRef(&other.createObject());
        EXPECT_TRUE(ref.alive());
    }
    EXPECT_FALSE(ref.alive());
}

}  // namespace
}  // namespace pillars::test
