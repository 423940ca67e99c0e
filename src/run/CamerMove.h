#pragma once

#include "engine/Component.h"

namespace pillars {

// Glides its object (the camera, or anything that follows the run) to
// `targetx` at `speed` units a second, keeping its height.
class CamerMove : public ComponentBase<CamerMove> {
public:
    float targetx = 0.0f;
    float speed = 0.0f;
    float zpos = 0.0f;

    void update() override;
};

}  // namespace pillars
