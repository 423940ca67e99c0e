#include "core/Time.h"

#include <cmath>

namespace pillars {

void Time::setTimeScale(float scale) {
    if (std::isfinite(scale) && scale >= 0.0f) {
        timeScale_ = scale;
    }
}

void Time::advance(float unscaledDelta) {
    if (!std::isfinite(unscaledDelta) || unscaledDelta < 0.0f) {
        unscaledDelta = 0.0f;
    }
    unscaledDeltaTime_ = unscaledDelta;
    deltaTime_ = unscaledDelta * timeScale_;
    unscaledTime_ += unscaledDelta;
    time_ += deltaTime_;
    ++frameCount_;
}

}  // namespace pillars
