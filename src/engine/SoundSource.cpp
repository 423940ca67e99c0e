#include "engine/SoundSource.h"

#include "engine/Engine.h"

namespace pillars {

std::uint64_t SoundSource::loopId() const {
    // Unique while the object lives; a new object in the slot gets a new id.
    ObjectId id = gameObject().id();
    return (static_cast<std::uint64_t>(id.generation) << 32) | id.index;
}

void SoundSource::play() {
    if (clip_.empty()) {
        return;
    }
    if (loop_) {
        engine().audio().startLoop(loopId(), clip_.name, volume_);
        playing_ = true;
    } else {
        engine().audio().playOnce(clip_.name, volume_);
    }
}

void SoundSource::stop() {
    if (playing_) {
        engine().audio().stopLoop(loopId());
        playing_ = false;
    }
}

void SoundSource::playOneShot(const SoundClip& clip, float volumeScale) {
    if (!clip.empty()) {
        engine().audio().playOnce(clip.name, volume_ * volumeScale);
    }
}

void SoundSource::onEnable() {
    if (playOnEnable_) {
        play();
    }
}

void SoundSource::onDisable() { stop(); }

}  // namespace pillars
