#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/AudioOutput.h"

namespace pillars {

// A sound output whose device comes later: finding a sound card can take a
// tenth of a second (longer where there is none), which the first picture
// should not wait for. Until a device is attached it keeps what must last
// (the loops playing, the volume, the switch) and drops one-shot sounds;
// once attached it hands everything on.
class DeferredAudio final : public AudioOutput {
public:
    // Starts the loops asked for so far on `device`, with the volume and
    // the switch as they stand. Once only; a second device is ignored.
    void attach(std::unique_ptr<AudioOutput> device);
    bool attached() const { return device_ != nullptr; }
    // The attached device, or null.
    AudioOutput* device() const { return device_.get(); }

    void playOnce(const std::string& clip, float volume) override;
    void startLoop(std::uint64_t id, const std::string& clip, float volume) override;
    void stopLoop(std::uint64_t id) override;
    void setMasterVolume(float volume) override;
    float masterVolume() const override { return master_; }
    void setListening(bool on) override;
    bool listening() const override { return listening_; }

private:
    std::unique_ptr<AudioOutput> device_;
    // By id, so that they start on the device in the order they were asked for.
    std::map<std::uint64_t, std::pair<std::string, float>> loops_;
    float master_ = 1.0f;
    bool listening_ = true;
};

}  // namespace pillars
