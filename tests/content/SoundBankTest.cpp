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
    };
    const Expected expected[] = {
        {"stick-grow", 0.2f, 2.0f, true}, {"stick-land", 0.1f, 0.2f, false}, {"reached", 0.1f, 0.4f, false},
        {"flip", 0.1f, 0.4f, false},      {"perfect", 0.4f, 0.8f, false},    {"fall", 0.6f, 1.0f, false},
        {"click", 0.005f, 0.05f, false},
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
            // About -6 dBFS, and well above silence on average.
            EXPECT_NEAR(peak, 0.5f, 0.01f);
            EXPECT_GT(std::sqrt(energy / static_cast<double>(sound->samples.size())), 0.03);
            if (!e.loops) {
                // A one-shot that starts or stops away from zero clicks.
                EXPECT_LT(std::fabs(sound->samples.front()), 1e-3f);
                EXPECT_LT(std::fabs(sound->samples.back()), 1e-3f);
            }
        }
    }
}

// Where the loop comes round, the step from the last sample to the first
// must look like any other step: the same size and the same slope.
TEST(SoundBankTest, TheGrowingLoopJoinsWithoutASeam) {
    for (int rate : {22050, 44100, 48000}) {
        SCOPED_TRACE(rate);
        std::vector<GameSound> sounds = synthesizeGameSounds(rate);
        const std::vector<float>& s = find(sounds, "stick-grow")->samples;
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
    EXPECT_EQ(names, (std::vector<std::string>{"click", "fall", "flip", "perfect", "reached", "stick-grow",
                                               "stick-land"}));
}

}  // namespace
}  // namespace pillars
