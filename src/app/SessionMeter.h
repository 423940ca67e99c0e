#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <optional>

namespace pillars {

// What a long `sim` session reports beside its summary.
struct SessionMeterDef {
    // The frames the session is to run (for the progress bar).
    std::uint64_t frames = 0;
    // One line per frame, "FRAME MICROSECONDS", the wall time of its step.
    std::optional<std::filesystem::path> frameTimes;
    // A progress bar on the error stream, redrawn in place.
    bool progress = false;
    // The resident memory after `baselineFrame` frames (or after the last
    // frame of a shorter session) and at the end, as one line.
    bool memoryReport = false;
    std::uint64_t baselineFrame = 10'000;
};

// Watches a session frame by frame: the frame-times file, the progress bar
// and the memory figures.
class SessionMeter {
public:
    SessionMeter(SessionMeterDef def, std::ostream& err);
    ~SessionMeter();
    SessionMeter(const SessionMeter&) = delete;
    SessionMeter& operator=(const SessionMeter&) = delete;

    // Creates the frame-times file, if one was asked for; false when it
    // cannot be written.
    bool begin();
    // Whether frameDone needs calling at all.
    bool watchesFrames() const { return file_ != nullptr || def_.progress || def_.memoryReport; }
    // After the step of frame `frame` (counted from 0), which took `took`.
    void frameDone(std::uint64_t frame, std::chrono::nanoseconds took);
    // After the last frame: ends the bar and prints the memory line. False
    // when the frame-times file could not be written in full.
    bool end(std::uint64_t framesRun);

    // "memory: resident_kib_after_10000=N resident_kib_at_end=N growth_kib=N"
    static constexpr const char* kMemoryPrefix = "memory: ";

private:
    void drawBar(std::uint64_t done);
    void takeBaseline();

    SessionMeterDef def_;
    std::ostream& err_;
    std::FILE* file_ = nullptr;
    bool fileFailed_ = false;
    std::optional<std::uint64_t> baselineBytes_;
    std::uint64_t baselineAt_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace pillars
