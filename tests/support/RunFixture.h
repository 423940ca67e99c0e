#pragma once

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SoundSource.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "prefs/Prefs.h"
#include "run/CamerMove.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "scenes/BuildList.h"
#include "storage/PreferenceStore.h"

namespace pillars::test {

// The real run scene on a store in memory, stepped at 60 Hz.
class RunTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override {
        log::setStderrEnabled(false);
        engine.setPreferences(&store);
        addGameScenes(engine.scenes());
        engine.loadSceneNow("play");
        frames(1);
    }
    void TearDown() override { log::setStderrEnabled(true); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.step(kStep);
        }
    }
    void seconds(float s) { frames(static_cast<int>(std::lround(s / kStep))); }

    // Holds the touch for `n` frames of growth, then lets go.
    void holdFrames(int n) {
        engine.input().push(InputEvent::PrimaryDown);
        frames(n);
        engine.input().push(InputEvent::PrimaryUp);
        frames(1);
    }
    void tap() {
        engine.input().push(InputEvent::PrimaryDown);
        engine.input().push(InputEvent::PrimaryUp);
    }

    // How many frames of holding make the stick's far end land at x.
    int framesToReach(float x) {
        float base = stick().transform().position().x;
        float perFrame = kStep * stick().sclaingspeed;
        return static_cast<int>(std::lround((x - base) / perFrame));
    }
    Bounds nextBounds() { return manager().nextcube->getComponent<Sprite>()->worldBounds(); }

    Gamemanager1& manager() { return *engine.findFirst<Gamemanager1>(); }
    NEWSTICK& stick() { return *engine.findFirst<NEWSTICK>(); }
    NEWPLAYER& hero() { return *engine.findFirst<NEWPLAYER>(); }
    Prefs prefs() { return Prefs(store); }

    PreferenceStore store = PreferenceStore::openInMemory();
    LogCapture logs;
    Engine engine;
};

}  // namespace pillars::test
