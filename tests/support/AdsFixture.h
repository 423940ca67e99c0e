#pragma once

#include <gtest/gtest.h>

#include "ads/ADCalling.h"
#include "ads/AdsManager.h"
#include "scenes/AdObjects.h"
#include "scenes/LaunchOptions.h"
#include "support/FakeAnalytics.h"
#include "support/SceneFixture.h"

namespace pillars::test {

// A scene with the ad objects alone, on the simulated networks with the
// fake analytics client, stepped at 60 Hz.
class AdsTest : public SceneFixture {
protected:
    AdsTest()
        : SceneFixture({.scene = "ads", .gameScenes = false, .simulatedAds = true, .analytics = true}) {}

    void SetUp() override {
        engine.scenes().add("ads", 0, [](Engine& e) { addAdObjects(e); });
        SceneFixture::SetUp();
        logs.clear();
    }

    // Times as doubles, to the nearest frame, as these tests always counted.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    AdsManager& ads() { return *AdsManager::Instance(engine); }
    ADCalling& calling() { return *ADCalling::Instance(engine); }
    void setFlag(FlagKey key, const char* value) { prefs().writeText(key, value); }
};

}  // namespace pillars::test
