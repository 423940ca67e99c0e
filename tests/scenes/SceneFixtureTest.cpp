#include <gtest/gtest.h>

#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

// What every scene fixture builds on: the rig wires exactly what its setup
// names, so a fixture that asks for no ad networks or no analytics gets
// none, and one that asks gets the simulated ones and the fake client.
TEST(SceneRigTest, DefaultIsTheRunSceneAfterOneFrameWithNoOutsideServices) {
    SceneRig rig;
    EXPECT_EQ(&rig.engine.preferences(), &rig.store);
    EXPECT_EQ(rig.engine.random().seed(), EngineDef{}.seed);
    EXPECT_EQ(rig.engine.activeScene(), nullptr) << "nothing loaded before start()";
    rig.start();
    ASSERT_NE(rig.engine.activeScene(), nullptr);
    EXPECT_EQ(rig.engine.activeScene()->name, "play");
    EXPECT_EQ(rig.engine.frameCount(), 1u);
    EXPECT_EQ(rig.engine.service<AdSdk>(), nullptr);
    EXPECT_EQ(rig.engine.service<VideoNetwork>(), nullptr);
    EXPECT_EQ(rig.engine.service<Analytics>(), nullptr);
    EXPECT_FALSE(rig.prefs().has(keys::cherry));
    EXPECT_FALSE(rig.prefs().has(keys::First));
}

TEST(SceneRigTest, OptionsAttachTheSimulatedNetworksTheClientAndAReturningPlayer) {
    SceneRig rig({.scene = "", .seed = 3, .simulatedAds = true, .analytics = true, .returningPlayer = true});
    EXPECT_EQ(rig.engine.random().seed(), 3u);
    EXPECT_EQ(rig.engine.service<AdSdk>(), &rig.sim.adSdk());
    EXPECT_EQ(rig.engine.service<VideoNetwork>(), &rig.sim.videoNetwork());
    EXPECT_EQ(rig.engine.service<Analytics>(), &rig.analytics);
    EXPECT_EQ(rig.prefs().readInt(keys::cherry), 10);
    EXPECT_EQ(rig.prefs().readInt(keys::First), 1);
    rig.start();
    EXPECT_EQ(rig.engine.activeScene(), nullptr) << "an empty scene name leaves the loading to the test";
    rig.loadScene("mainmenu");
    EXPECT_EQ(rig.engine.activeScene()->name, "mainmenu");
    EXPECT_EQ(rig.engine.frameCount(), 1u);
}

}  // namespace
}  // namespace pillars::test
