/*
 * Writes a short clip to a temporary file and checks its bytes against the WAV header fields and
 * the expected samples, then checks that a path that can't be opened gives false and a log line.
 */
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>
#include <unistd.h>

#include "audio/Wav.h"
#include "core/Log.h"

namespace pillars {
namespace {

// Goes from the highest byte down, so the first byte in the file ends up lowest: 0x22 0x56 gives
// 0x5622 = 22050. More than 4 bytes would not fit the result.
std::uint32_t readLe(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

TEST(WavTest, WritesMonoSixteenBitPcmWithClampedSamples) {
    auto path =
        std::filesystem::temp_directory_path() / ("pillars-wav-" + std::to_string(::getpid()) + ".wav");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(writeWav(path.string(), std::vector<float>{0.0f, 0.5f, -1.0f, 2.0f, nan}, 22050));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);

    ASSERT_EQ(bytes.size(), 44u + 5u * 2u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(readLe(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(readLe(bytes, 20, 2), 1u);  // PCM
    EXPECT_EQ(readLe(bytes, 22, 2), 1u);  // one channel
    EXPECT_EQ(readLe(bytes, 24, 4), 22050u);
    EXPECT_EQ(readLe(bytes, 28, 4), 22050u * 2u);
    EXPECT_EQ(readLe(bytes, 34, 2), 16u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(readLe(bytes, 40, 4), 10u);
    // Samples are scaled by 32767 and rounded: 0.5 gives 16383.5, stored as 16384. -1 gives
    // -32767, not -32768; 2.0 is held at full scale and NaN is written as silence.
    const std::int16_t expected[] = {0, 16384, -32767, 32767, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<std::int16_t>(readLe(bytes, 44 + 2 * i, 2)), expected[i]) << "sample " << i;
    }
}

TEST(WavTest, UnwritablePathIsReportedNotThrown) {
    LogCapture capture;
    EXPECT_FALSE(writeWav("/nonexistent-dir/clip.wav", std::vector<float>{0.1f}, 48000));
    EXPECT_TRUE(capture.contains("cannot write sound file /nonexistent-dir/clip.wav"));
}

}  // namespace
}  // namespace pillars
