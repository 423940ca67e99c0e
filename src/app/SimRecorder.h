#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Vec.h"
#include "engine/Input.h"
#include "replay/InputScript.h"

namespace pillars {

// A `sim` session's input as an input script: every event as it reaches the
// engine, at the start time of its frame rounded to the microsecond (within
// the tolerance that maps it back).
class SimRecorder {
public:
    // Without a recording to write nothing is kept: a long session would
    // otherwise grow by every tap it ever made.
    SimRecorder(double dt, bool keep) : dt_(dt), keep_(keep) {}

    void setFrame(std::uint64_t frame) { frame_ = frame; }

    void input(const InputChange& change);
    void load(const std::string& scene);

    const std::vector<ScriptEvent>& events() const { return events_; }

    // The script, under a first line that says what it was recorded from;
    // false when it could not be written.
    bool write(const std::filesystem::path& path, const std::string& scene, std::uint64_t seed) const;

private:
    double now() const;

    double dt_;
    bool keep_;
    std::uint64_t frame_ = 0;
    std::vector<ScriptEvent> events_;
};

}  // namespace pillars
