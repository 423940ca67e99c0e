#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace pillars {

// Where sounds go: the sound card, or a list in headless runs. Clips are
// named; the sounds themselves are the backend's.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void playOnce(const std::string& clip, float volume) = 0;
    // A sound that repeats until stopped, known by the caller's id.
    virtual void startLoop(std::uint64_t id, const std::string& clip, float volume) = 0;
    virtual void stopLoop(std::uint64_t id) = 0;
    // Everything is multiplied by the master volume (0..1).
    virtual void setMasterVolume(float volume) = 0;
    virtual float masterVolume() const = 0;
    // With no listener on, nothing is heard (the game's sound switch).
    virtual void setListening(bool on) = 0;
    virtual bool listening() const = 0;
};

// Plays nothing; remembers the last sounds it was asked to play. Only the
// last few: a headless session may run for days of game time.
class HeadlessAudio : public AudioOutput {
public:
    struct Played {
        std::string clip;
        float volume;
    };
    static constexpr std::size_t kRemembered = 256;

    void playOnce(const std::string& clip, float volume) override {
        if (played_.size() == kRemembered) {
            played_.pop_front();
        }
        played_.push_back({clip, volume});
        ++playedCount_;
    }
    void startLoop(std::uint64_t id, const std::string& clip, float volume) override {
        stopLoop(id);
        loops_.push_back({id, {clip, volume}});
    }
    void stopLoop(std::uint64_t id) override {
        std::erase_if(loops_, [id](const auto& l) { return l.first == id; });
    }
    void setMasterVolume(float volume) override { master_ = volume; }
    float masterVolume() const override { return master_; }
    void setListening(bool on) override { listening_ = on; }
    bool listening() const override { return listening_; }

    // The last kRemembered sounds, oldest first.
    const std::deque<Played>& played() const { return played_; }
    // Every sound since the start.
    std::uint64_t playedCount() const { return playedCount_; }
    std::size_t loopsPlaying() const { return loops_.size(); }
    void clear() { played_.clear(); }

private:
    float master_ = 1.0f;
    bool listening_ = true;
    std::deque<Played> played_;
    std::uint64_t playedCount_ = 0;
    std::vector<std::pair<std::uint64_t, Played>> loops_;
};

}  // namespace pillars
