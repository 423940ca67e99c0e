#pragma once

#include "core/Vec.h"
#include "engine/Component.h"

namespace pillars {

// Keeps a pillar at its configured height: only the height of `initialpos`
// is set (on the pillar template); x and depth are the pillar's own.
class pilarscript : public ComponentBase<pilarscript> {
public:
    Vec3 initialpos{};

    void start() override;
    void update() override;
};

}  // namespace pillars
