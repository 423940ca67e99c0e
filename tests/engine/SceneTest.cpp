/*
 * Drives scene loading through an engine with two scenes built by callbacks, and checks what
 * survives a change of scene. Most tests build a scene at once with loadSceneNow, request another
 * with loadScene, and run a frame so that the request takes effect. The small components stand for
 * the three things a load can touch: an instance that claims to be shared as it awakes, one that
 * is shared by lookup, and a save made while its scene is torn down.
 */
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/Log.h"
#include "engine/SharedInstance.h"
#include "storage/PreferenceStore.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

struct Switchboard : ComponentBase<Switchboard> {
    bool kept = false;
    void awake() override { kept = SharedInstance<Switchboard>::claim(*this); }
};

// Registers nothing at awake: only a lookup through find makes it shared.
struct Wallet : ComponentBase<Wallet> {};

// Saves as its scene goes: the last save a scene makes.
struct SavesOnLeaving : ComponentBase<SavesOnLeaving> {
    void onDestroy() override {
        PreferenceStore& store = engine().preferences();
        // Adds to the stored value, so a second run of this hook would leave 2 rather than 1.
        store.writeInt("left", store.readInt("left") + 1);
        store.save();
    }
};

class SceneTest : public EngineTest {
protected:
    // The builders run again at every load, so each return to "mainmenu" makes another
    // Switchboard. Positions 0 and 1 are taken here; tests that add a scene use 2.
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

// The order under test is destroy, flush, build: the old scene's onDestroy saves, the flush puts
// that save on disk, and the next scene's builder can then read it there.
TEST_F(SceneTest, LeavingASceneFlushesItsSavesBeforeTheNextIsBuilt) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pillars-scene-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so from here on pattern holds the real directory
    // name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path path = std::filesystem::path(pattern) / "prefs.sqlite3";
    {
        PreferenceStore store(path, {.saveOnThread = true});
        int flushes = 0;
        store.setFlushListener([&flushes] { ++flushes; });
        engine.setPreferences(&store);
        // Both start at -1, a value the checks don't accept, so a builder that never ran can't
        // pass for one that found 0.
        int flushesAtBuild = -1;
        std::int32_t onDiskAtBuild = -1;
        engine.scenes().add("next", 2, [&](Engine&) {
            flushesAtBuild = flushes;
            // Opens the file separately instead of asking the live store, which could answer from
            // memory before anything was written.
            onDiskAtBuild = PreferenceStore::openForReading(path).readInt("left", 0);
        });
        engine.loadSceneNow("mainmenu");
        engine.findObject("menu")->addComponent<SavesOnLeaving>();
        frames(1);
        engine.loadScene("next");
        frames(1);
        EXPECT_EQ(flushesAtBuild, 1);
        EXPECT_EQ(onDiskAtBuild, 1) << "the save made while leaving was not on disk yet";
        // The engine was given a bare pointer to a local store, so it is cleared before the store
        // goes out of scope.
        engine.setPreferences(nullptr);
    }
    // Waits for the block to end, so the store is destroyed before its directory is removed.
    std::filesystem::remove_all(pattern);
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
    // The first frame performs the load; by the end of the second the duplicate must be gone, and
    // "menu" must not have gone with it.
    frames(2);
    EXPECT_EQ(SharedInstance<Switchboard>::get(engine), first);
    int switchboards = 0;
    for (GameObject* o : engine.objects()) {
        switchboards += o->getComponent<Switchboard>() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(switchboards, 1);
    EXPECT_NE(engine.findObject("menu"), nullptr);
}

// The scope passed to find decides the lifetime: with LoadedScene the wallet dies on leaving
// "shop", while the default scope carries it into "play".
TEST_F(SceneTest, FindAdoptsTheFirstInstanceForTheGameOrForItsScene) {
    engine.scenes().add("shop", 2, [](Engine& e) {
        GameObjectDef def;
        def.name = "wallet";
        e.createObject(def).addComponent<Wallet>();
        def.name = "spare wallet";
        e.createObject(def).addComponent<Wallet>();
    });
    engine.loadSceneNow("shop");
    ASSERT_EQ(SharedInstance<Wallet>::get(engine), nullptr);

    Wallet* sceneOnly = SharedInstance<Wallet>::find(engine, SharedScope::LoadedScene);
    ASSERT_NE(sceneOnly, nullptr);
    EXPECT_EQ(sceneOnly->gameObject().name(), "wallet") << "the first one found";
    EXPECT_EQ(SharedInstance<Wallet>::get(engine), sceneOnly) << "registered by the lookup";
    // The liveness check goes through an ObjectRef because the plain pointer may dangle after the
    // load.
    ObjectRef sceneObject(&sceneOnly->gameObject());
    engine.loadScene("play");
    frames(1);
    EXPECT_FALSE(sceneObject.alive()) << "it goes with its scene";
    EXPECT_EQ(SharedInstance<Wallet>::find(engine), nullptr) << "no wallet in this scene";

    engine.loadScene("shop");
    frames(1);
    Wallet* kept = SharedInstance<Wallet>::find(engine);
    ASSERT_NE(kept, nullptr);
    ObjectRef keptObject(&kept->gameObject());
    engine.loadScene("play");
    frames(1);
    EXPECT_TRUE(keptObject.alive()) << "shared for the whole game, it survives the load";
    EXPECT_EQ(SharedInstance<Wallet>::find(engine), kept);
}

TEST_F(SceneTest, UnknownSceneIsLoggedAndIgnored) {
    engine.loadSceneNow("play");
    // Capturing starts after the valid load, so the two lines counted come from the unknown name
    // and the unknown position 42.
    LogCapture capture;
    engine.loadScene("nowhere");
    engine.loadScene(42);
    frames(1);
    EXPECT_EQ(engine.activeScene()->name, "play");
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST_F(SceneTest, BuildListRefusesDuplicates) {
    // Each call clashes in one respect: a used name at free position 7, then a new name at used
    // position 1. The size check shows that a refused scene leaves no entry behind.
    EXPECT_THROW(engine.scenes().add("play", 7, [](Engine&) {}), std::invalid_argument);
    EXPECT_THROW(engine.scenes().add("other", 1, [](Engine&) {}), std::invalid_argument);
    ASSERT_EQ(engine.scenes().all().size(), 2u);
    EXPECT_EQ(engine.scenes().all()[1]->name, "play");
}

}  // namespace
}  // namespace pillars::test
