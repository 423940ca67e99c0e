#pragma once

#include <string>
#include <vector>

#include "engine/AudioOutput.h"

namespace pillars {

// An output that plays clips from samples handed to it by name.
class SampledAudioOutput : public AudioOutput {
public:
    // Mono samples in -1..1 at `sampleRate`; the clip is played by `name`.
    virtual void addClip(std::string name, std::vector<float> samples, int sampleRate) = 0;
    // The rate the output plays at: clips made at it need no resampling.
    virtual int sampleRate() const = 0;
};

// What the game gets when there is no sound card: it takes every call and
// plays nothing, but keeps the volume and the switch so the game reads back
// what it set.
class SilentAudio final : public SampledAudioOutput {
public:
    void addClip(std::string, std::vector<float>, int) override {}
    int sampleRate() const override { return 48000; }
    void playOnce(const std::string&, float) override {}
    void startLoop(std::uint64_t, const std::string&, float) override {}
    void stopLoop(std::uint64_t) override {}
    void setMasterVolume(float volume) override { master_ = volume; }
    float masterVolume() const override { return master_; }
    void setListening(bool on) override { listening_ = on; }
    bool listening() const override { return listening_; }

private:
    float master_ = 1.0f;
    bool listening_ = true;
};

}  // namespace pillars
