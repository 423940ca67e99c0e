#pragma once

#include <functional>

#include "engine/Component.h"

namespace pillars {

// Calls something a set time after its object becomes active, as the end of
// a short animation does (a popup that hides itself, say). Each activation
// starts the wait afresh; going inactive cancels it.
class AnimationEvent : public ComponentBase<AnimationEvent> {
public:
    AnimationEvent() = default;
    AnimationEvent(float seconds, std::function<void()> call) : seconds_(seconds), call_(std::move(call)) {}

    void onEnable() override;
    void onDisable() override;

private:
    float seconds_ = 1.0f;
    std::function<void()> call_;
};

}  // namespace pillars
