#include <gtest/gtest.h>

#include "core/Log.h"
#include "sdl/SdlAudio.h"

namespace pillars {
namespace {

TEST(SdlAudioTest, WithoutADeviceTheGameRunsSilentAndSaysSoOnce) {
    LogCapture capture;
    AudioRequest request;
    request.driver = "no-such-driver";
    std::unique_ptr<SampledAudioOutput> audio = openAudio(request);
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(dynamic_cast<SilentAudio*>(audio.get()), nullptr);
    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string text = capture.lines()[0].text;
    EXPECT_EQ(text.rfind("sound: no audio device (", 0), 0u) << text;
    EXPECT_NE(text.find("the game runs silent"), std::string::npos) << text;

    // Still an output the game can talk to.
    audio->addClip("tone", std::vector<float>(100, 0.1f), audio->sampleRate());
    audio->playOnce("tone", 1.0f);
    audio->setMasterVolume(0.25f);
    audio->setListening(false);
    EXPECT_EQ(audio->masterVolume(), 0.25f);
    EXPECT_FALSE(audio->listening());
}

// SDL's dummy driver takes sound and throws it away: a real device path on a
// machine without a sound card. The log names the driver and the format,
// which a test recording through the disk driver reads its file by.
TEST(SdlAudioTest, TheDummyDriverOpensAsADevice) {
    LogCapture capture;
    AudioRequest request;
    request.driver = "dummy";
    std::string whyNot;
    std::unique_ptr<SdlAudio> audio = SdlAudio::open(request, whyNot);
    ASSERT_NE(audio, nullptr) << whyNot;
    EXPECT_GT(audio->sampleRate(), 0);
    EXPECT_GE(audio->channels(), 1);
    EXPECT_GT(audio->bufferFrames(), 0);
    audio->addClip("tone", std::vector<float>(100, 0.1f), 22050);
    audio->playOnce("tone", 1.0f);
    audio->startLoop(1, "tone", 0.5f);
    audio->stopLoop(1);
    audio->setMasterVolume(0.5f);
    audio->setListening(false);
    EXPECT_EQ(audio->masterVolume(), 0.5f);
    EXPECT_FALSE(audio->listening());
    // One line says what was opened, as the device has it.
    const std::string opened = "sound: dummy at " + std::to_string(audio->sampleRate()) + " Hz, " +
                               std::to_string(audio->channels()) + " channels, " +
                               std::to_string(audio->bufferFrames()) + " frames a buffer";
    audio.reset();
    EXPECT_EQ(capture.texts(), std::vector<std::string>{opened});
}

}  // namespace
}  // namespace pillars
