#pragma once

#include <chrono>

namespace pillars {

// Where frame times come from. Headless runs and tests use the fixed clock,
// so the same input gives the same game; the window uses the real one.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the previous call.
    virtual float tick() = 0;
};

class FixedClock : public Clock {
public:
    explicit FixedClock(float step = 1.0f / 60.0f) : step_(step) {}
    float tick() override { return step_; }
    float step() const { return step_; }

private:
    float step_;
};

// Real time, with a long stall (a dragged window, a debugger) counted as
// at most `maxStep` so that the game never leaps.
class RealClock : public Clock {
public:
    explicit RealClock(float maxStep = 0.25f) : maxStep_(maxStep), last_(std::chrono::steady_clock::now()) {}
    float tick() override {
        auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - last_).count();
        last_ = now;
        return dt < maxStep_ ? dt : maxStep_;
    }

private:
    float maxStep_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace pillars
