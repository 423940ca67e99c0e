#pragma once

#include <string>
#include <vector>

namespace pillars {

// Where sounds go: the sound card, or a list in headless runs. Clips are
// named; the sounds themselves are the backend's.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void playOnce(const std::string& clip, float volume) = 0;
    virtual void setMasterVolume(float volume) = 0;
    virtual float masterVolume() const = 0;
};

// Plays nothing; remembers what it was asked to play.
class HeadlessAudio : public AudioOutput {
public:
    struct Played {
        std::string clip;
        float volume;
    };
    void playOnce(const std::string& clip, float volume) override { played_.push_back({clip, volume}); }
    void setMasterVolume(float volume) override { master_ = volume; }
    float masterVolume() const override { return master_; }
    const std::vector<Played>& played() const { return played_; }
    void clear() { played_.clear(); }

private:
    float master_ = 1.0f;
    std::vector<Played> played_;
};

}  // namespace pillars
