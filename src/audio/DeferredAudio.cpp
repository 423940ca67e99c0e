/*
 * Keeps settings and loops until attach() supplies a device, then passes calls straight through.
 */
#include "audio/DeferredAudio.h"

namespace pillars {

void DeferredAudio::attach(std::unique_ptr<AudioOutput> device) {
    // A null device changes nothing, so a real one can still be attached later.
    if (device_ != nullptr || device == nullptr) {
        return;
    }
    device_ = std::move(device);
    // Volume and switch go first, so that the kept loops start under the current settings.
    device_->setMasterVolume(master_);
    device_->setListening(listening_);
    for (const auto& [id, loop] : loops_) {
        device_->startLoop(id, loop.first, loop.second);
    }
    loops_.clear();
}

void DeferredAudio::playOnce(const std::string& clip, float volume) {
    if (device_ != nullptr) {
        device_->playOnce(clip, volume);
    }
}

void DeferredAudio::startLoop(std::uint64_t id, const std::string& clip, float volume) {
    if (device_ != nullptr) {
        device_->startLoop(id, clip, volume);
    } else {
        // A second start under the same id replaces the first, so only the latest clip and volume
        // reach the device.
        loops_[id] = {clip, volume};
    }
}

void DeferredAudio::stopLoop(std::uint64_t id) {
    if (device_ != nullptr) {
        device_->stopLoop(id);
    } else {
        loops_.erase(id);
    }
}

void DeferredAudio::setMasterVolume(float volume) {
    // Stored even with a device attached, because masterVolume() answers from here.
    master_ = volume;
    if (device_ != nullptr) {
        device_->setMasterVolume(volume);
    }
}

void DeferredAudio::setListening(bool on) {
    listening_ = on;
    if (device_ != nullptr) {
        device_->setListening(on);
    }
}

}  // namespace pillars
