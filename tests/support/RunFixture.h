#pragma once

#include <cmath>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/SoundSource.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "run/CamerMove.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "support/SceneFixture.h"

namespace pillars::test {

// The real run scene on a store in memory, stepped at 60 Hz.
class RunTest : public SceneFixture {
protected:
    explicit RunTest(SceneSetup setup = {.scene = "play"}) : SceneFixture(std::move(setup)) {}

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
};

// The run scene on the simulated ad networks, pumped at every frame start as
// the game's services do.
class RunWithAdsTest : public RunTest {
protected:
    RunWithAdsTest() : RunTest({.scene = "play", .simulatedAds = true}) {}
};

}  // namespace pillars::test
