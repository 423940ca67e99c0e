#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioMixer.h"
#include "audio/SampledAudioOutput.h"

namespace pillars {

struct AudioRequest {
    int sampleRate = 48000;
    int channels = 2;
    // Frames per hand-over to the card: small for little delay between a
    // touch and its sound, not so small that the card runs dry.
    int bufferFrames = 512;
    int maxVoices = 32;
    // An SDL audio driver by name ("dummy", "alsa", ...); empty lets SDL
    // choose, which also honours SDL_AUDIODRIVER.
    std::string driver;
};

// The sound card through SDL: clips are mixed by an AudioMixer inside SDL's
// audio callback. The device may differ from the request in rate, channels
// and buffer size; the mixer is made for what was granted.
class SdlAudio final : public SampledAudioOutput {
public:
    // Null, with SDL's reason in `whyNot`, when no device can be opened.
    static std::unique_ptr<SdlAudio> open(const AudioRequest& request, std::string& whyNot);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void addClip(std::string name, std::vector<float> samples, int sampleRate) override;
    int sampleRate() const override { return mixer_->config().sampleRate; }
    int channels() const { return mixer_->config().channels; }
    int bufferFrames() const { return bufferFrames_; }

    void playOnce(const std::string& clip, float volume) override;
    void startLoop(std::uint64_t id, const std::string& clip, float volume) override;
    void stopLoop(std::uint64_t id) override;
    void setMasterVolume(float volume) override;
    float masterVolume() const override;
    void setListening(bool on) override;
    bool listening() const override;

private:
    SdlAudio() = default;
    static void fill(void* self, std::uint8_t* stream, int bytes);

    std::uint32_t device_ = 0;
    int bufferFrames_ = 0;
    std::unique_ptr<AudioMixer> mixer_;
};

// The game's way in: the sound card if one opens, otherwise a silent output
// and one log line saying so. Never fails.
std::unique_ptr<SampledAudioOutput> openAudio(const AudioRequest& request = {});

}  // namespace pillars
