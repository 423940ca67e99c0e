/*
 * Builds the whole WAV file in memory, a 44-byte header and then the samples, and writes it out in
 * one go.
 */
#include "audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "core/Log.h"

namespace pillars {
namespace {

// WAV is little-endian whatever the machine.
void put(std::vector<char>& out, std::uint32_t value, int bytes) {
    // Lowest byte first: 0x1234 in two bytes goes out as 0x34, 0x12.
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

// Copies exactly four characters, so the tag must have at least that many.
void put(std::vector<char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

bool writeWav(const std::string& path, std::span<const float> samples, int sampleRate) {
    constexpr std::uint32_t kBytesPerSample = 2;
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBytesPerSample);
    std::vector<char> out;
    out.reserve(44 + dataBytes);
    put(out, "RIFF");
    // This size leaves out the first eight bytes of the file: ten samples make 20 data bytes, a
    // value of 56 and a file of 64.
    put(out, 36 + dataBytes, 4);
    put(out, "WAVE");
    put(out, "fmt ");
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, 1, 2);  // mono
    put(out, static_cast<std::uint32_t>(sampleRate), 4);
    put(out, static_cast<std::uint32_t>(sampleRate) * kBytesPerSample, 4);
    put(out, kBytesPerSample, 2);
    put(out, 16, 2);
    put(out, "data");
    put(out, dataBytes, 4);
    for (float s : samples) {
        float clamped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends within 16 bits: 1 becomes 32767 and -1 becomes -32767.
        auto value = static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
        put(out, static_cast<std::uint16_t>(value), 2);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // A failed open leaves the stream failed as well, so this one test catches it too.
    if (!file) {
        log::error("cannot write sound file " + path);
        return false;
    }
    return true;
}

}  // namespace pillars
