#pragma once

#include "engine/Component.h"

namespace pillars {

// Fades its object's text label out, then removes the object.
class fadeoutscript : public ComponentBase<fadeoutscript> {
public:
    float fadingspeed = 5.0f;

    void update() override;
};

}  // namespace pillars
