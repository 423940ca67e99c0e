#include "engine/Animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pillars {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// A frame longer than this is a stall, not time the animation should skip.
constexpr double kLongestStep = 0.25;
// How fast the bob fades in and out, in full strengths a second.
constexpr float kBobFade = 8.0f;
// Smaller moves are rounding, not walking.
constexpr float kStillDistance = 1e-5f;

float approach(float value, float target, float step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

Motion Animator::advance(double now, Vec3 position) {
    if (advanced_ && now == lastTime_) {
        return motion_;
    }
    float dt = 0.0f;
    bool moved = false;
    if (advanced_) {
        dt = static_cast<float>(std::clamp(now - lastTime_, 0.0, kLongestStep));
        moved = distance(position.xy(), lastPosition_.xy()) > kStillDistance;
    }
    advanced_ = true;
    lastTime_ = now;
    lastPosition_ = position;

    Motion m;
    if (!enabled()) {
        bobWeight_ = 0.0f;
        bobPhase_ = 0.0f;
        squashLeft_ = 0.0f;
        shakeElapsed_ = -1.0f;
        motion_ = m;
        return m;
    }

    const MotionSettings& s = settings_;
    if (s.bob) {
        bool on = (s.bobWhile.empty() || getBool(s.bobWhile)) && (!s.bobOnlyWhileMoving || moved);
        bobWeight_ = approach(bobWeight_, on ? 1.0f : 0.0f, dt * kBobFade);
        if (bobWeight_ > 0.0f) {
            bobPhase_ = std::fmod(bobPhase_ + dt * s.bobRate, 1.0f);
        } else {
            bobPhase_ = 0.0f;
        }
        float hop = std::abs(std::sin(kPi * bobPhase_));
        m.offset.y += hop * s.bobHeight * bobWeight_;
        // Squashed a little where the hop meets the ground.
        float landing = std::pow(1.0f - hop, 4.0f) * 0.08f * bobWeight_;
        m.scale.x *= 1.0f + landing;
        m.scale.y *= 1.0f - landing;
    }

    if (!s.squashOn.empty() && s.squashSeconds > 0.0f) {
        bool fired = false;
        while (takeTrigger(s.squashOn)) {
            fired = true;
        }
        if (fired) {
            squashLeft_ = s.squashSeconds;
        } else {
            squashLeft_ = std::max(0.0f, squashLeft_ - dt);
        }
        if (squashLeft_ > 0.0f) {
            float p = 1.0f - squashLeft_ / s.squashSeconds;
            float k = std::sin(2.0f * kPi * p) * (1.0f - p);
            m.scale.x *= 1.0f + k * s.squashAmount.x;
            m.scale.y *= 1.0f - k * s.squashAmount.y;
        }
    }

    if (s.shakeWhileEnabled) {
        shakeElapsed_ = shakeElapsed_ < 0.0f ? 0.0f : shakeElapsed_ + dt;
        if (shakeElapsed_ >= s.shakeSeconds) {
            shakeElapsed_ = -1.0f;
            setEnabled(false);
        } else {
            float left = 1.0f - shakeElapsed_ / s.shakeSeconds;
            float amplitude = s.shakeAmplitude * left * left;
            // Two unrelated frequencies, so the shake never settles into a line.
            m.offset.x += std::sin(shakeElapsed_ * 71.0f) * amplitude;
            m.offset.y += std::cos(shakeElapsed_ * 53.0f) * amplitude;
        }
    }
    motion_ = m;
    return m;
}

}  // namespace pillars
