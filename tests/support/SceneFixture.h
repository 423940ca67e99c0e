#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "engine/Engine.h"
#include "prefs/Prefs.h"
#include "scenes/BuildList.h"
#include "services/AdSimulation.h"
#include "storage/PreferenceStore.h"
#include "support/FakeAnalytics.h"

namespace pillars::test {

// How a scene rig is put together; the defaults are the run scene of seed 1
// on an empty store, with no ad networks and no analytics client.
struct SceneSetup {
    // Loaded by start(), which then steps one frame; empty: the test loads
    // its scene itself.
    std::string scene = "play";
    std::uint64_t seed = EngineDef{}.seed;
    // The game's build list; off for a test that registers its own scene.
    bool gameScenes = true;
    // The simulated ad networks as the engine's AdSdk and VideoNetwork,
    // pumped at every frame start as the game's services do.
    bool simulatedAds = false;
    // The fake analytics client as the engine's Analytics (the ads report
    // its absence otherwise).
    bool analytics = false;
    // A store holding 10 bones with the tutorial done: the run of the bug
    // reports, past the first-run screens.
    bool returningPlayer = false;
    // What the physics leaves out of Box2D's work (the game's own by default).
    Physics2DDef physics{};
};

// An engine on a store in memory, with the services the setup names,
// stepped at the fixed 60 Hz of headless runs. Log lines are captured and
// kept off stderr while it lives. Usable on its own (a session played in a
// loop) or as the body of SceneFixture.
class SceneRig {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    explicit SceneRig(SceneSetup s = {})
        : setup(std::move(s)), engine(EngineDef{.seed = setup.seed, .physics = setup.physics}) {
        log::setStderrEnabled(false);
        if (setup.returningPlayer) {
            Prefs p(store);
            p.writeInt(keys::cherry, 10);
            p.writeInt(keys::First, 1);
        }
        engine.setPreferences(&store);
        if (setup.simulatedAds) {
            engine.setService<AdSdk>(&sim.adSdk());
            engine.setService<VideoNetwork>(&sim.videoNetwork());
            engine.addFrameStart([this] { sim.pump(engine.time().unscaledTime()); });
        }
        if (setup.analytics) {
            engine.setService<Analytics>(&analytics);
        }
        if (setup.gameScenes) {
            addGameScenes(engine.scenes());
        }
    }
    ~SceneRig() { log::setStderrEnabled(true); }
    SceneRig(const SceneRig&) = delete;
    SceneRig& operator=(const SceneRig&) = delete;

    // Loads the setup's scene, if it names one.
    void start() {
        if (!setup.scene.empty()) {
            loadScene(setup.scene);
        }
    }
    // Loads a scene now and gives it its first frame.
    void loadScene(const std::string& name) {
        engine.loadSceneNow(name);
        frames(1);
    }
    // Loads the setup's scene afresh, as a return from another scene does.
    void reload() { loadScene(setup.scene); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.step(kStep);
        }
    }
    void seconds(float s) { frames(static_cast<int>(std::lround(s / kStep))); }

    // Holds the touch for `n` frames, then lets go in the next frame.
    void holdFrames(int n) {
        engine.input().push(InputEvent::PrimaryDown);
        frames(n);
        engine.input().push(InputEvent::PrimaryUp);
        frames(1);
    }
    // A touch down and up within the coming frame.
    void tap() {
        engine.input().push(InputEvent::PrimaryDown);
        engine.input().push(InputEvent::PrimaryUp);
    }

    Prefs prefs() { return Prefs(store); }

    const SceneSetup setup;
    // The store and the analytics client outlive the engine, which reports
    // into them as it tears its scene down; the simulation needs the
    // engine's random source, so it comes after it.
    PreferenceStore store = PreferenceStore::openInMemory();
    FakeAnalytics analytics;
    LogCapture logs;
    Engine engine;
    AdSimulationDef def;
    AdSimulation sim{def, engine.random()};
};

// A test fixture on a SceneRig: the scene is loaded in SetUp, so a derived
// fixture can register scenes or services first.
class SceneFixture : public ::testing::Test, public SceneRig {
protected:
    explicit SceneFixture(SceneSetup s = {}) : SceneRig(std::move(s)) {}
    void SetUp() override { start(); }
};

}  // namespace pillars::test
