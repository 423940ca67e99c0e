#pragma once

#include <string>
#include <vector>

#include "audio/SampledAudioOutput.h"

namespace pillars {

// The game's sounds, made by code at start-up rather than shipped as files.
struct GameSound {
    std::string name;
    // Mono; the effects peak at about -6 dBFS, the music well below them.
    std::vector<float> samples;
    bool loops = false;  // made so its end runs into its start without a seam
};

// What every button press sounds (the engine plays it: EngineDef::buttonSound).
inline constexpr const char* kButtonSound = "click";

// Every clip the scenes play by name: "stick-grow" (loops), "stick-land",
// "reached", "flip", "perfect", "fall", "click", and "menu-music" (loops:
// four bars under the menu, about 12 dB below the effects). The same rate
// gives the same samples every time.
std::vector<GameSound> synthesizeGameSounds(int sampleRate);

// Makes the clips at the output's own rate and hands them over.
void registerGameSounds(SampledAudioOutput& output);

}  // namespace pillars
