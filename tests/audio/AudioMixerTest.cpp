/*
 * Asks the mixer for sounds, pulls a known number of frames and compares the samples with values
 * worked out by hand. Many clips are a constant level, so a change in the output shows a gain, a
 * fade or a second voice at work and not the clip's own shape. Voice counts are read after a
 * render, once the queued requests have been taken up.
 */
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "audio/AudioMixer.h"
#include "core/Log.h"

namespace pillars {
namespace {

// A slow rate keeps the numbers readable: 10 frames of fade.
constexpr int kRate = 1000;
constexpr int kFadeFrames = 10;

// The fade is given in seconds: 10 / 1000 is 0.01 s, which at this rate is the 10 frames that the
// frame indexes in the tests are built on.
MixerConfig smallConfig(int maxVoices = 4) {
    MixerConfig config;
    config.sampleRate = kRate;
    config.channels = 2;
    config.maxVoices = maxVoices;
    config.fadeSeconds = static_cast<float>(kFadeFrames) / kRate;
    return config;
}

std::vector<float> constant(float value, std::size_t frames) {
    std::vector<float> clip(frames, value);
    return clip;
}

// One channel of what the mixer makes; checks on the way that every channel
// carries the same.
std::vector<float> render(AudioMixer& mixer, int frames) {
    const auto channels = static_cast<std::size_t>(mixer.config().channels);
    // -99 is far outside the output range, so a sample that mix() leaves unwritten shows up as a
    // wrong value instead of passing for silence.
    std::vector<float> interleaved(static_cast<std::size_t>(frames) * channels, -99.0f);
    mixer.mix(interleaved.data(), frames);
    std::vector<float> left;
    for (std::size_t f = 0; f < interleaved.size(); f += channels) {
        for (std::size_t c = 1; c < channels; ++c) {
            EXPECT_EQ(interleaved[f + c], interleaved[f]);
        }
        left.push_back(interleaved[f]);
    }
    return left;
}

// The clip lasts 300 frames and 400 are rendered as 120 + 280, so the split falls inside the
// sound. The level is 0.5 x 0.8 = 0.4 from frame 0 on, as a one-shot has no fade-in.
TEST(AudioMixerTest, OneShotPlaysOnceAcrossBufferSplitsAndEnds) {
    AudioMixer mixer(smallConfig());
    // Longer than the mixer's inner chunk, so the voice crosses one.
    mixer.addClip("dc", constant(0.5f, 300), kRate);
    mixer.playOnce("dc", 0.8f);
    std::vector<float> out = render(mixer, 120);
    std::vector<float> rest = render(mixer, 280);
    out.insert(out.end(), rest.begin(), rest.end());
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_FLOAT_EQ(out[i], i < 300 ? 0.4f : 0.0f) << "frame " << i;
    }
    EXPECT_EQ(mixer.voicesPlaying(), 0);
}

TEST(AudioMixerTest, LoopRepeatsUntilStoppedThenFadesOut) {
    AudioMixer mixer(smallConfig());
    const std::vector<float> ramp{0.0f, 0.1f, 0.2f, 0.3f, 0.4f};
    mixer.addClip("ramp", ramp, kRate);
    mixer.startLoop(7, "ramp", 1.0f);
    // 23 frames go four times round the 5-frame clip and end partway: frame 22 must be ramp[22 %
    // 5] = ramp[2] = 0.2.
    std::vector<float> out = render(mixer, 23);
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_FLOAT_EQ(out[i], ramp[i % ramp.size()]) << "frame " << i;
    }

    mixer.addClip("dc", constant(0.5f, 5), kRate);
    mixer.stopLoop(7);
    mixer.startLoop(8, "dc", 1.0f);
    render(mixer, 2 * kFadeFrames);
    EXPECT_EQ(mixer.voicesPlaying(), 1) << "only the loop still on";

    mixer.stopLoop(8);
    std::vector<float> fade = render(mixer, 2 * kFadeFrames);
    // The fade counts from its first frame: frame 0 is already below 0.5 and the tenth, index 9,
    // is exactly zero.
    EXPECT_LT(fade[0], 0.5f);
    for (int i = 1; i < kFadeFrames - 1; ++i) {
        EXPECT_LT(fade[i], fade[i - 1]) << "a ramp, not a cut, at frame " << i;
        EXPECT_GT(fade[i], 0.0f);
    }
    for (int i = kFadeFrames - 1; i < 2 * kFadeFrames; ++i) {
        EXPECT_EQ(fade[i], 0.0f);
    }
    EXPECT_EQ(mixer.voicesPlaying(), 0);
}

// Taking the id again does not cut the old voice; it fades beside the new one, so the sum is above
// 0.25 for a while. After 20 more frames the 10-frame fade is over and one loop's level is left.
TEST(AudioMixerTest, StartingALoopUnderAPlayingIdFadesTheOldOne) {
    AudioMixer mixer(smallConfig());
    mixer.addClip("dc", constant(0.25f, 50), kRate);
    mixer.startLoop(3, "dc", 1.0f);
    render(mixer, 5);
    mixer.startLoop(3, "dc", 1.0f);
    std::vector<float> out = render(mixer, 1);
    EXPECT_EQ(mixer.voicesPlaying(), 2);
    EXPECT_GT(out[0], 0.25f);
    out = render(mixer, 2 * kFadeFrames);
    EXPECT_EQ(mixer.voicesPlaying(), 1);
    EXPECT_FLOAT_EQ(out.back(), 0.25f);
}

TEST(AudioMixerTest, MasterVolumeAndListeningScaleTheOutputWithoutAStep) {
    // readBack is what masterVolume() returns, gain what the output settles at. They differ where
    // listening is off: the switch silences the output but keeps the volume. Volumes out of range
    // go to the nearest end, 3 to 1 and -1 to 0.
    struct Case {
        float master;
        bool listening;
        float readBack;
        float gain;
    };
    const Case cases[] = {
        {1.0f, true, 1.0f, 1.0f},  {0.5f, true, 0.5f, 0.5f},  {0.0f, true, 0.0f, 0.0f},
        {1.0f, false, 1.0f, 0.0f}, {0.5f, false, 0.5f, 0.0f}, {3.0f, true, 1.0f, 1.0f},
        {-1.0f, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "master " << c.master << ", listening " << c.listening);
        AudioMixer mixer(smallConfig());
        mixer.addClip("dc", constant(0.4f, 10), kRate);
        mixer.startLoop(1, "dc", 1.0f);
        render(mixer, 5);
        mixer.setMasterVolume(c.master);
        mixer.setListening(c.listening);
        EXPECT_EQ(mixer.masterVolume(), c.readBack);
        EXPECT_EQ(mixer.listening(), c.listening);
        std::vector<float> out = render(mixer, 3 * kFadeFrames);
        EXPECT_FLOAT_EQ(out.back(), 0.4f * c.gain);
        for (std::size_t i = 1; i < out.size(); ++i) {
            // A full swing from 0.4 to 0 over 10 frames moves 0.04 a frame, the largest step
            // allowed; 1e-6 covers float rounding.
            EXPECT_LE(std::fabs(out[i] - out[i - 1]), 0.4f / kFadeFrames + 1e-6f) << "frame " << i;
        }
    }
}

TEST(AudioMixerTest, ASoundAskedForAfterSwitchingOffIsNotHeardUntilSwitchedOn) {
    AudioMixer mixer(smallConfig());
    mixer.addClip("dc", constant(0.5f, 100), kRate);
    mixer.setListening(false);
    mixer.playOnce("dc", 1.0f);
    // Even the first frame must be exactly zero: no ramp down may still be running when the sound
    // begins. The 100-frame clip is long enough to be heard in the second render too.
    std::vector<float> off = render(mixer, 30);
    EXPECT_EQ(std::count(off.begin(), off.end(), 0.0f), 30);
    mixer.setListening(true);
    std::vector<float> on = render(mixer, 30);
    EXPECT_GT(on[0], 0.0f);
    EXPECT_LT(on[0], 0.5f) << "it comes back on a ramp";
    EXPECT_FLOAT_EQ(on.back(), 0.5f);
}

TEST(AudioMixerTest, UnknownClipIsSilentAndReportedOncePerName) {
    LogCapture capture;
    AudioMixer mixer(smallConfig());
    mixer.playOnce("missing", 1.0f);
    mixer.playOnce("missing", 1.0f);
    mixer.startLoop(1, "missing", 1.0f);
    mixer.playOnce("absent", 1.0f);
    std::vector<float> out = render(mixer, 16);
    EXPECT_EQ(mixer.voicesPlaying(), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 16);
    EXPECT_EQ(capture.count("sound: no clip named \"missing\"; it is not played"), 1u);
    EXPECT_EQ(capture.count("sound: no clip named \"absent\"; it is not played"), 1u);

    mixer.addClip("empty", {}, kRate);
    EXPECT_FALSE(mixer.hasClip("empty"));
}

// Ten requests meet four voices, so six count as dropped. The clip's 40 frames outlast the 20
// rendered, which keeps the four voices there to be counted.
TEST(AudioMixerTest, ManyVoicesStopAtTheLimitAndTheSumStaysBelowFullScale) {
    AudioMixer mixer(smallConfig(4));
    mixer.addClip("dc", constant(0.9f, 40), kRate);
    for (int i = 0; i < 10; ++i) {
        mixer.playOnce("dc", 1.0f);
    }
    std::vector<float> out = render(mixer, 20);
    EXPECT_EQ(mixer.voicesPlaying(), 4);
    EXPECT_EQ(mixer.voicesDropped(), 6u);
    for (float s : out) {
        EXPECT_LE(s, 1.0f);
        EXPECT_GT(s, 0.9f) << "4 x 0.9 is bent down, not cut off at the knee";
    }
}

TEST(AudioMixerTest, BadNumbersNeverReachTheOutput) {
    AudioMixer mixer(smallConfig(8));
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    mixer.addClip("bad", {nan, inf, -inf, 1e9f, -1e9f, 0.5f}, kRate);
    mixer.setMasterVolume(nan);
    mixer.setMasterVolume(1.0f);
    for (int i = 0; i < 8; ++i) {
        mixer.playOnce("bad", i % 2 == 0 ? nan : inf);
    }
    mixer.startLoop(1, "bad", 1.0f);
    for (float s : render(mixer, 50)) {
        ASSERT_TRUE(std::isfinite(s));
        ASSERT_LE(std::fabs(s), 1.0f);
    }
}

// 50 frames at half the rate become 100. Output frame i falls at source position i / 2, so frame 1
// lies halfway between 0 and 0.01 and reads 0.005. The check ends at frame 97, since frame 99
// would lie at 49.5, past the last source sample.
TEST(AudioMixerTest, ClipsMadeAtAnotherRateAreResampled) {
    AudioMixer mixer(smallConfig());
    std::vector<float> line(50);
    for (std::size_t i = 0; i < line.size(); ++i) {
        line[i] = static_cast<float>(i) / 100.0f;
    }
    mixer.addClip("line", line, kRate / 2);
    ASSERT_EQ(mixer.clipFrames("line"), 100u);
    mixer.playOnce("line", 1.0f);
    std::vector<float> out = render(mixer, 98);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i], static_cast<float>(i) / 200.0f, 1e-5f) << "frame " << i;
    }
}

// Nothing pulls sound while the game keeps asking: one-shots are dropped and
// said once, but the stop behind them still reaches the loop.
TEST(AudioMixerTest, AStopIsKeptWhenTheQueueIsFull) {
    LogCapture capture;
    AudioMixer mixer(smallConfig());
    mixer.addClip("dc", constant(0.5f, 5), kRate);
    mixer.startLoop(1, "dc", 1.0f);
    // No mix runs during these requests, so nothing empties the queue; the log line counted below
    // shows that it did fill up.
    for (int i = 0; i < 3000; ++i) {
        mixer.playOnce("dc", 0.1f);
    }
    mixer.stopLoop(1);
    mixer.startLoop(2, "dc", 1.0f);
    mixer.stopLoop(2);
    EXPECT_EQ(capture.count("sound: the sound card is not keeping up; sounds are dropped"), 1u);
    render(mixer, 2 * kFadeFrames);
    EXPECT_EQ(mixer.voicesPlaying(), 0);
}

// The game's side posting while the card's side mixes: afterwards everything
// asked for has been heard or dropped, and a stopped loop is gone.
TEST(AudioMixerTest, RequestsFromAnotherThreadWhileMixing) {
    AudioMixer mixer(smallConfig(16));
    mixer.addClip("tick", constant(0.1f, 30), kRate);
    std::atomic<bool> done{false};
    std::thread game([&] {
        for (int i = 0; i < 2000; ++i) {
            mixer.playOnce("tick", 0.5f);
            mixer.startLoop(static_cast<std::uint64_t>(i % 3), "tick", 0.5f);
            mixer.stopLoop(static_cast<std::uint64_t>(i % 3));
        }
        done = true;
    });
    std::vector<float> buffer(std::size_t{64} * 2);
    while (!done) {
        mixer.mix(buffer.data(), 64);
    }
    game.join();
    // Requests may still be waiting when the thread ends. Four mixes make 256 frames, enough to
    // take them up and play out a 30-frame tick or a 10-frame fade; the buffer checked afterwards
    // holds the last 64.
    for (int i = 0; i < 4; ++i) {
        mixer.mix(buffer.data(), 64);
    }
    EXPECT_EQ(mixer.voicesPlaying(), 0);
    for (float s : buffer) {
        EXPECT_EQ(s, 0.0f);
    }
}

}  // namespace
}  // namespace pillars
