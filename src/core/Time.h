#pragma once

#include <cstdint>

namespace pillars {

// Game time and frame time. Scaled values follow the global time scale
// (0 freezes every scaled movement, wait and delayed call); unscaled ones
// follow the clock.
class Time {
public:
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float timeScale() const { return timeScale_; }
    // Negative or non-finite scales are refused (kept at the old value).
    void setTimeScale(float scale);
    std::uint64_t frameCount() const { return frameCount_; }

    // Called by the engine at the start of each frame.
    void advance(float unscaledDelta);

private:
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    float timeScale_ = 1.0f;
    std::uint64_t frameCount_ = 0;
};

}  // namespace pillars
