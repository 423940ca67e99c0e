#include <gtest/gtest.h>

#include "core/Log.h"
#include "engine/SharedInstance.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

struct Switchboard : ComponentBase<Switchboard> {
    bool kept = false;
    void awake() override { kept = SharedInstance<Switchboard>::claim(*this); }
};

class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        engine.scenes().add("mainmenu", 0, [](Engine& e) {
            GameObjectDef def;
            def.name = "menu";
            e.createObject(def);
            def.name = "ads";
            e.createObject(def).addComponent<Switchboard>();
        });
        engine.scenes().add("play", 1, [](Engine& e) {
            GameObjectDef def;
            def.name = "hero";
            e.createObject(def);
        });
    }
};

TEST_F(SceneTest, LoadTakesEffectAtStartOfNextFrame) {
    engine.loadSceneNow("mainmenu");
    EXPECT_EQ(engine.activeBuildPosition(), 0);
    ASSERT_NE(engine.findObject("menu"), nullptr);

    engine.loadScene(1);
    EXPECT_EQ(engine.activeBuildPosition(), 0) << "not before the next frame";
    EXPECT_NE(engine.findObject("menu"), nullptr);
    frames(1);
    EXPECT_EQ(engine.activeScene()->name, "play");
    EXPECT_EQ(engine.findObject("menu"), nullptr);
    EXPECT_NE(engine.findObject("hero"), nullptr);
}

TEST_F(SceneTest, SharedInstanceSurvivesLoadsAndDuplicateDestroysItself) {
    engine.loadSceneNow("mainmenu");
    auto* first = SharedInstance<Switchboard>::get(engine);
    ASSERT_NE(first, nullptr);
    ObjectRef firstObject(&first->gameObject());

    engine.loadScene("play");
    frames(1);
    EXPECT_TRUE(firstObject.alive());
    EXPECT_EQ(SharedInstance<Switchboard>::get(engine), first);

    engine.loadScene("mainmenu");  // brings a second switchboard
    frames(2);
    EXPECT_EQ(SharedInstance<Switchboard>::get(engine), first);
    int switchboards = 0;
    for (GameObject* o : engine.objects()) {
        switchboards += o->getComponent<Switchboard>() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(switchboards, 1);
    EXPECT_NE(engine.findObject("menu"), nullptr);
}

TEST_F(SceneTest, UnknownSceneIsLoggedAndIgnored) {
    engine.loadSceneNow("play");
    LogCapture capture;
    engine.loadScene("nowhere");
    engine.loadScene(42);
    frames(1);
    EXPECT_EQ(engine.activeScene()->name, "play");
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST_F(SceneTest, BuildListRefusesDuplicates) {
    EXPECT_THROW(engine.scenes().add("play", 7, [](Engine&) {}), std::invalid_argument);
    EXPECT_THROW(engine.scenes().add("other", 1, [](Engine&) {}), std::invalid_argument);
    ASSERT_EQ(engine.scenes().all().size(), 2u);
    EXPECT_EQ(engine.scenes().all()[1]->name, "play");
}

}  // namespace
}  // namespace pillars::test
