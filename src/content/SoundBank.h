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

// Writes each clip to DIRECTORY/NAME.wav, for listening to them outside the
// game. False at the first file that cannot be written (that one is logged).
bool writeGameSounds(const std::string& directory, int sampleRate);

}  // namespace pillars
