#pragma once

#include "services/AdSimulation.h"
#include "support/RunFixture.h"

namespace pillars::test {

// The run scene on the simulated ad networks, pumped at every frame start as
// the game's services do.
class RunWithAdsTest : public RunTest {
protected:
    void SetUp() override {
        engine.setService<AdSdk>(&sim.adSdk());
        engine.setService<VideoNetwork>(&sim.videoNetwork());
        engine.addFrameStart([this] { sim.pump(engine.time().unscaledTime()); });
        RunTest::SetUp();
    }

    AdSimulationDef def;
    AdSimulation sim{def, engine.random()};
};

}  // namespace pillars::test
