#pragma once

#include <string>
#include <vector>

#include "audio/SampledAudioOutput.h"

namespace pillars {

// The game's sounds, made by code at start-up rather than shipped as files.
struct GameSound {
    std::string name;
    std::vector<float> samples;  // mono, peaks at about -6 dBFS
    bool loops = false;          // made so its end runs into its start without a seam
};

// Every clip the scenes play by name: "stick-grow" (loops), "stick-land",
// "reached", "flip", "perfect", "fall" and "click". The same rate gives the
// same samples every time.
std::vector<GameSound> synthesizeGameSounds(int sampleRate);

// Makes the clips at the output's own rate and hands them over.
void registerGameSounds(SampledAudioOutput& output);

}  // namespace pillars
