#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pillars {

struct MixerConfig {
    int sampleRate = 48000;
    // Every channel gets the same signal: clips are mono.
    int channels = 2;
    // Sounds past this many at once are dropped, not mixed.
    int maxVoices = 32;
    // Stopping a loop, or a change of the master volume or the sound switch,
    // ramps over this long instead of cutting the wave mid-swing (a click).
    float fadeSeconds = 0.008f;
};

// Turns named clips and play requests into sample buffers. Two sides:
//  - the game's side (clips, play, loops, volume) may be called from any
//    thread; those calls take a mutex among themselves only;
//  - mix() runs on one thread, the sound card's, and never waits, allocates
//    or logs: requests reach it through a fixed-size queue (loop requests
//    that found it full wait in a list mix() takes only when the lock is
//    free), and the clips it reads are never freed or changed while the
//    mixer lives.
class AudioMixer {
public:
    explicit AudioMixer(MixerConfig config = {});
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    const MixerConfig& config() const { return config_; }

    // Mono samples in -1..1 (anything else is clamped, non-numbers become 0),
    // resampled here when made at another rate. A second clip of the same
    // name replaces the first for later plays.
    void addClip(std::string name, std::vector<float> samples, int sampleRate);
    bool hasClip(std::string_view name) const;
    // Length at the mixer's rate; 0 for an unknown name.
    std::size_t clipFrames(std::string_view name) const;

    // Volumes are clamped to 0..1. A clip not added is not played, and said
    // once per name in the log.
    void playOnce(const std::string& clip, float volume);
    // Starting a loop under an id that is already playing fades the old one.
    void startLoop(std::uint64_t id, const std::string& clip, float volume);
    void stopLoop(std::uint64_t id);
    void setMasterVolume(float volume);
    float masterVolume() const { return master_.load(std::memory_order_relaxed); }
    void setListening(bool on) { listening_.store(on, std::memory_order_relaxed); }
    bool listening() const { return listening_.load(std::memory_order_relaxed); }

    // Fills `frames` interleaved frames of config().channels floats.
    void mix(float* out, int frames);
    // The mixing side's view, as of the last mix().
    int voicesPlaying() const;
    std::uint64_t voicesDropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Clip {
        std::vector<float> samples;
    };
    struct Voice {
        const Clip* clip = nullptr;  // null: the slot is free
        std::size_t position = 0;
        float volume = 0.0f;
        // Master volume times the sound switch, as this voice has it: it
        // ramps towards the current setting, and a voice started after a
        // change starts at it, so a sound asked for after switching off is
        // not heard even for the length of the ramp.
        float gain = 1.0f;
        int fadeLeft = 0;  // frames until silent, once fading
        bool loop = false;
        bool fading = false;
        std::uint64_t loopId = 0;
    };
    enum class Kind : std::uint8_t { Play, StartLoop, StopLoop };
    struct Command {
        Kind kind = Kind::Play;
        float volume = 0.0f;
        const Clip* clip = nullptr;
        std::uint64_t id = 0;
    };
    static constexpr std::size_t kQueueSize = 1024;
    static constexpr int kChunk = 256;

    const Clip* findClip(const std::string& name);
    void post(const Command& command);
    bool push(const Command& command);
    void flushPending();
    void drainCommands();
    void apply(const Command& command);
    void startVoice(const Command& command);
    void fadeLoop(std::uint64_t id);
    void renderVoice(Voice& voice, float* accumulator, int frames);

    MixerConfig config_;
    int fadeFrames_ = 1;
    float fadeStep_ = 1.0f;

    // The game's side, under gameMutex_.
    mutable std::mutex gameMutex_;
    std::vector<std::unique_ptr<const Clip>> clipStore_;
    std::unordered_map<std::string, const Clip*> clips_;
    std::unordered_set<std::string> reportedMissing_;
    bool reportedFull_ = false;
    // Loop requests that found the queue full, the last one per id. A lost
    // stop would leave a loop on for good, so these are kept until there is
    // room; mix() also takes them itself when it can get the lock untried.
    std::vector<Command> pending_;
    std::atomic<bool> pendingWaiting_{false};

    // The hand-over: one writer (under gameMutex_), one reader (mix).
    std::array<Command, kQueueSize> queue_{};
    std::atomic<std::size_t> queueHead_{0};
    std::atomic<std::size_t> queueTail_{0};
    std::atomic<float> master_{1.0f};
    std::atomic<bool> listening_{true};
    std::atomic<std::uint64_t> dropped_{0};

    // The mixing side only.
    std::vector<Voice> voices_;
    std::array<float, kChunk> scratch_{};
    float target_ = 1.0f;
};

}  // namespace pillars
