#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace pillars {

// The frames of one block of a soak: where it starts and how its frames went.
struct FrameBlock {
    std::uint64_t firstFrame = 0;
    double medianUs = 0.0;
    double maxUs = 0.0;
};

// What a whole soak's frames came to.
struct FrameSummary {
    std::uint64_t frames = 0;
    double meanUs = 0.0;
    double medianUs = 0.0;
    double p99Us = 0.0;
    double p999Us = 0.0;
    double maxUs = 0.0;
    std::uint64_t maxFrame = 0;
    // Frames longer than 1 ms, and than one frame at 60 Hz.
    std::uint64_t over1ms = 0;
    std::uint64_t over60Hz = 0;
};

// The frame times `pillars sim --frame-times` writes: a '#' comment header,
// then one "FRAME MICROSECONDS" line per frame.
class FrameTimes {
public:
    // Throws std::runtime_error naming the line of anything else.
    static FrameTimes read(std::istream& in, const std::string& name);
    static FrameTimes load(const std::filesystem::path& file);

    std::size_t size() const { return micros_.size(); }
    FrameSummary summary() const;
    // Consecutive blocks of `frames` frames (the last may be shorter).
    std::vector<FrameBlock> blocks(std::size_t frames) const;

private:
    std::vector<std::uint64_t> frame_;
    std::vector<double> micros_;
};

}  // namespace pillars
