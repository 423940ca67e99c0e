#include "sdl/SdlAudio.h"

#include <string>

#include <SDL.h>

#include "core/Log.h"

namespace pillars {

std::unique_ptr<SdlAudio> SdlAudio::open(const AudioRequest& request, std::string& whyNot) {
    if (!request.driver.empty()) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, request.driver.c_str());
    }
    int initialised = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (!request.driver.empty()) {
        // The choice was for this device only, not for later openings.
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (initialised != 0) {
        whyNot = SDL_GetError();
        return nullptr;
    }

    std::unique_ptr<SdlAudio> audio(new SdlAudio());
    SDL_AudioSpec want{};
    want.freq = request.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(request.channels);
    want.samples = static_cast<Uint16>(request.bufferFrames);
    want.callback = &SdlAudio::fill;
    want.userdata = audio.get();
    SDL_AudioSpec have{};
    // The format stays ours (SDL converts if the card wants another); rate,
    // channels and buffer are the card's to choose.
    audio->device_ = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have,
        SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (audio->device_ == 0) {
        whyNot = SDL_GetError();
        return nullptr;
    }
    MixerConfig config;
    config.sampleRate = have.freq;
    config.channels = have.channels;
    config.maxVoices = request.maxVoices;
    audio->mixer_ = std::make_unique<AudioMixer>(config);
    audio->bufferFrames_ = have.samples;
    const char* driver = SDL_GetCurrentAudioDriver();
    log::line("sound: " + std::string(driver != nullptr ? driver : "?") + " at " + std::to_string(have.freq) +
              " Hz, " + std::to_string(have.channels) + " channels, " + std::to_string(have.samples) +
              " frames a buffer");
    // Opened devices start paused, so the callback cannot run before the mixer exists.
    SDL_PauseAudioDevice(audio->device_, 0);
    return audio;
}

SdlAudio::~SdlAudio() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::fill(void* self, std::uint8_t* stream, int bytes) {
    AudioMixer& mixer = *static_cast<SdlAudio*>(self)->mixer_;
    int frames = bytes / static_cast<int>(sizeof(float) * static_cast<std::size_t>(mixer.config().channels));
    mixer.mix(reinterpret_cast<float*>(stream), frames);
}

void SdlAudio::addClip(std::string name, std::vector<float> samples, int sampleRate) {
    mixer_->addClip(std::move(name), std::move(samples), sampleRate);
}

void SdlAudio::playOnce(const std::string& clip, float volume) { mixer_->playOnce(clip, volume); }

void SdlAudio::startLoop(std::uint64_t id, const std::string& clip, float volume) {
    mixer_->startLoop(id, clip, volume);
}

void SdlAudio::stopLoop(std::uint64_t id) { mixer_->stopLoop(id); }

void SdlAudio::setMasterVolume(float volume) { mixer_->setMasterVolume(volume); }

float SdlAudio::masterVolume() const { return mixer_->masterVolume(); }

void SdlAudio::setListening(bool on) { mixer_->setListening(on); }

bool SdlAudio::listening() const { return mixer_->listening(); }

std::unique_ptr<SampledAudioOutput> openAudio(const AudioRequest& request) {
    std::string whyNot;
    if (auto audio = SdlAudio::open(request, whyNot)) {
        return audio;
    }
    log::line("sound: no audio device (" + whyNot + "); the game runs silent");
    return std::make_unique<SilentAudio>();
}

}  // namespace pillars
