#include <string>

#include <gtest/gtest.h>

#include "engine/AudioOutput.h"

namespace pillars {
namespace {

// A headless session plays sounds for as long as it runs; the record of them
// must not grow with it.
TEST(HeadlessAudioTest, RemembersOnlyTheLastSoundsButCountsThemAll) {
    HeadlessAudio audio;
    const std::size_t total = HeadlessAudio::kRemembered * 3 + 7;
    for (std::size_t i = 0; i < total; ++i) {
        audio.playOnce("clip" + std::to_string(i), 1.0f);
    }
    EXPECT_EQ(audio.playedCount(), total);
    ASSERT_EQ(audio.played().size(), HeadlessAudio::kRemembered);
    EXPECT_EQ(audio.played().front().clip, "clip" + std::to_string(total - HeadlessAudio::kRemembered));
    EXPECT_EQ(audio.played().back().clip, "clip" + std::to_string(total - 1));
}

}  // namespace
}  // namespace pillars
