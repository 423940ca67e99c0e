#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "content/SoundBank.h"

namespace pillars {
namespace {

const GameSound* find(const std::vector<GameSound>& sounds, const std::string& name) {
    auto it = std::find_if(sounds.begin(), sounds.end(), [&](const GameSound& s) { return s.name == name; });
    return it == sounds.end() ? nullptr : &*it;
}

TEST(SoundBankTest, EveryClipTheScenesPlayIsMadeAudibleAndInRange) {
    struct Expected {
        const char* name;
        float minSeconds, maxSeconds;
        bool loops;
        float peak;
    };
    // The effects at about -6 dBFS; the menu's music, a few bars long, well
    // below them.
    const Expected expected[] = {
        {"stick-grow", 0.2f, 2.0f, true, 0.5f}, {"stick-land", 0.1f, 0.2f, false, 0.5f},
        {"reached", 0.1f, 0.4f, false, 0.5f},   {"flip", 0.1f, 0.4f, false, 0.5f},
        {"perfect", 0.4f, 0.8f, false, 0.5f},   {"fall", 0.6f, 1.0f, false, 0.5f},
        {"click", 0.005f, 0.05f, false, 0.5f},  {"menu-music", 4.0f, 16.0f, true, 0.126f},
    };
    for (int rate : {44100, 48000}) {
        std::vector<GameSound> sounds = synthesizeGameSounds(rate);
        EXPECT_EQ(sounds.size(), std::size(expected));
        for (const Expected& e : expected) {
            SCOPED_TRACE(testing::Message() << e.name << " at " << rate);
            const GameSound* sound = find(sounds, e.name);
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(sound->loops, e.loops);
            float seconds = static_cast<float>(sound->samples.size()) / static_cast<float>(rate);
            EXPECT_GE(seconds, e.minSeconds);
            EXPECT_LE(seconds, e.maxSeconds);
            float peak = 0.0f;
            double energy = 0.0;
            for (float s : sound->samples) {
                ASSERT_TRUE(std::isfinite(s));
                peak = std::max(peak, std::fabs(s));
                energy += static_cast<double>(s) * s;
            }
            EXPECT_NEAR(peak, e.peak, 0.01f);
            // Well above silence on average.
            EXPECT_GT(std::sqrt(energy / static_cast<double>(sound->samples.size())), 0.06 * e.peak);
            if (!e.loops) {
                // A one-shot that starts or stops away from zero clicks.
                EXPECT_LT(std::fabs(sound->samples.front()), 1e-3f);
                EXPECT_LT(std::fabs(sound->samples.back()), 1e-3f);
            }
        }
    }
}

// Where a loop comes round, the step from the last sample to the first
// must look like any other step: the same size and the same slope.
TEST(SoundBankTest, EveryLoopJoinsWithoutASeam) {
    for (int rate : {22050, 44100, 48000}) {
        for (const GameSound& sound : synthesizeGameSounds(rate)) {
            if (!sound.loops) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << sound.name << " at " << rate);
            const std::vector<float>& s = sound.samples;
            const std::size_t n = s.size();
            float largestStep = 0.0f;
            for (std::size_t i = 1; i < n; ++i) {
                largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
            }
            float wrapStep = s[0] - s[n - 1];
            float stepBefore = s[n - 1] - s[n - 2];
            float stepAfter = s[1] - s[0];
            EXPECT_LE(std::fabs(wrapStep), largestStep);
            EXPECT_NEAR(wrapStep, stepBefore, 0.01f);
            EXPECT_NEAR(wrapStep, stepAfter, 0.01f);
        }
    }
}

double rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double energy = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        energy += static_cast<double>(s[i]) * s[i];
    }
    return to > from ? std::sqrt(energy / static_cast<double>(to - from)) : 0.0;
}

// The menu's music plays on under the clicks and never drops out: every
// quarter second of it sounds, and as a whole it is quieter than any effect.
TEST(SoundBankTest, TheMenuMusicPlaysOnQuietlyUnderTheEffects) {
    const int rate = 48000;
    std::vector<GameSound> sounds = synthesizeGameSounds(rate);
    const std::vector<float>& music = find(sounds, "menu-music")->samples;
    const double musicLevel = rms(music, 0, music.size());
    const std::size_t quarter = rate / 4;
    for (std::size_t from = 0; from + quarter <= music.size(); from += quarter) {
        SCOPED_TRACE(static_cast<double>(from) / rate);
        EXPECT_GT(rms(music, from, from + quarter), 0.3 * musicLevel);
    }
    for (const GameSound& effect : sounds) {
        if (effect.name != "menu-music") {
            SCOPED_TRACE(effect.name);
            EXPECT_LT(2.0 * musicLevel, rms(effect.samples, 0, effect.samples.size()));
        }
    }
}

TEST(SoundBankTest, RegisteringMakesTheClipsAtTheOutputsRate) {
    struct Recorder : SampledAudioOutput {
        std::vector<std::pair<std::string, int>> added;
        void addClip(std::string name, std::vector<float> samples, int sampleRate) override {
            EXPECT_FALSE(samples.empty());
            added.emplace_back(std::move(name), sampleRate);
        }
        int sampleRate() const override { return 44100; }
        void playOnce(const std::string&, float) override {}
        void startLoop(std::uint64_t, const std::string&, float) override {}
        void stopLoop(std::uint64_t) override {}
        void setMasterVolume(float) override {}
        float masterVolume() const override { return 1.0f; }
        void setListening(bool) override {}
        bool listening() const override { return true; }
    } recorder;
    registerGameSounds(recorder);
    std::vector<std::string> names;
    for (const auto& [name, rate] : recorder.added) {
        EXPECT_EQ(rate, 44100) << name;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"click", "fall", "flip", "menu-music", "perfect", "reached",
                                               "stick-grow", "stick-land"}));
}

}  // namespace
}  // namespace pillars
