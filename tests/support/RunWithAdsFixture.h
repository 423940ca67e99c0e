#pragma once

#include "support/RunFixture.h"

namespace pillars::test {

// The run scene on the simulated ad networks, pumped at every frame start as
// the game's services do.
class RunWithAdsTest : public RunTest {
protected:
    RunWithAdsTest() : RunTest({.scene = "play", .simulatedAds = true}) {}
};

}  // namespace pillars::test
