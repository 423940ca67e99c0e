#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace pillars {

// A sound, by name; the backend holds the samples.
struct SoundClip {
    std::string name;
    bool empty() const { return name.empty(); }
};

// Plays sounds from an object. With `playOnEnable` the source sounds each
// time its object becomes active (and a looping one stops when it goes
// inactive), which is how the game sounds the perfect effect and the growing
// stick: by switching their objects on and off.
class SoundSource : public ComponentBase<SoundSource> {
public:
    SoundSource() = default;
    explicit SoundSource(SoundClip clip, bool loop = false, bool playOnEnable = false)
        : clip_(std::move(clip)), loop_(loop), playOnEnable_(playOnEnable) {}

    const SoundClip& clip() const { return clip_; }
    void setClip(SoundClip clip) { clip_ = std::move(clip); }
    float volume() const { return volume_; }
    void setVolume(float volume) { volume_ = volume; }
    bool loop() const { return loop_; }

    // Plays the source's own clip from its start.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Plays another clip once over whatever is playing.
    void playOneShot(const SoundClip& clip, float volumeScale = 1.0f);

    void onEnable() override;
    void onDisable() override;

private:
    std::uint64_t loopId() const;

    SoundClip clip_;
    bool loop_ = false;
    bool playOnEnable_ = false;
    float volume_ = 1.0f;
    bool playing_ = false;
};

}  // namespace pillars
