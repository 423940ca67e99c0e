#pragma once

#include <span>
#include <string>

namespace pillars {

// Writes mono samples (-1..1, clamped) as a 16-bit PCM WAV file, for
// listening to a clip outside the game. False, and a log line, on failure.
bool writeWav(const std::string& path, std::span<const float> samples, int sampleRate);

}  // namespace pillars
