#include <vector>

#include <benchmark/benchmark.h>

#include "audio/AudioMixer.h"
#include "content/SoundBank.h"

namespace pillars {
namespace {

// One card buffer's worth of work in the audio callback: 1024 stereo frames
// from 8 voices of the game's own clips, the busiest the game gets (a growing
// stick under a pile of one-shots).
void BM_MixBuffer8Voices(benchmark::State& state) {
    constexpr int kFrames = 1024;
    MixerConfig config;
    config.sampleRate = 48000;
    config.channels = 2;
    AudioMixer mixer(config);
    std::vector<GameSound> sounds = synthesizeGameSounds(config.sampleRate);
    for (GameSound& sound : sounds) {
        mixer.addClip(sound.name, sound.samples, config.sampleRate);
    }
    // Loops keep all 8 voices alive however long the benchmark runs.
    for (std::uint64_t id = 0; id < 8; ++id) {
        mixer.startLoop(id, sounds[id % sounds.size()].name, 0.5f);
    }
    std::vector<float> out(std::size_t{kFrames} * 2);
    mixer.mix(out.data(), kFrames);
    for (auto _ : state) {
        mixer.mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (mixer.voicesPlaying() != 8) {
        state.SkipWithError("voices ended");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetLabel("1024 stereo frames, 8 voices, 48 kHz");
}
BENCHMARK(BM_MixBuffer8Voices);

}  // namespace
}  // namespace pillars
