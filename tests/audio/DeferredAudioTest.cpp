#include <memory>

#include <gtest/gtest.h>

#include "audio/DeferredAudio.h"

namespace pillars {
namespace {

// The game starts playing before its sound card is found: the menu's music
// must still be heard, and nothing stopped meanwhile may start.
TEST(DeferredAudioTest, DeviceAttachedLateGetsTheLoopsVolumeAndSwitchAsTheyStand) {
    DeferredAudio audio;
    audio.startLoop(1, "music", 0.5f);
    audio.startLoop(2, "wind", 1.0f);
    audio.startLoop(3, "engine", 1.0f);
    audio.stopLoop(2);
    audio.startLoop(1, "music-2", 0.4f);  // the same source again
    audio.playOnce("tap", 1.0f);          // too late to be worth playing later
    audio.setMasterVolume(0.25f);
    audio.setListening(false);

    auto device = std::make_unique<HeadlessAudio>();
    HeadlessAudio* heard = device.get();
    audio.attach(std::move(device));
    EXPECT_TRUE(audio.attached());
    EXPECT_EQ(heard->loopsPlaying(), 2u);
    EXPECT_TRUE(heard->played().empty());
    EXPECT_FLOAT_EQ(heard->masterVolume(), 0.25f);
    EXPECT_FALSE(heard->listening());

    audio.playOnce("tap", 0.7f);
    audio.stopLoop(1);
    audio.setListening(true);
    ASSERT_EQ(heard->played().size(), 1u);
    EXPECT_EQ(heard->played().front().clip, "tap");
    EXPECT_EQ(heard->loopsPlaying(), 1u);
    EXPECT_TRUE(heard->listening());

    audio.attach(std::make_unique<HeadlessAudio>());
    EXPECT_EQ(audio.device(), heard) << "the first device stays";
}

}  // namespace
}  // namespace pillars
