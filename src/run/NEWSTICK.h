#pragma once

#include "core/Task.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "run/RunStickParts.h"

namespace pillars {

// The stick: grows while the screen is held, is kicked over on release and
// swings down towards the next pillar; 0.8 s after the release its far end
// is judged and the hero is sent walking.
class NEWSTICK : public ComponentBase<NEWSTICK>, public RunStickParts {
public:
    void start() override;
    void update() override;

    Task changepressedstate();
    Task soundfallwait();
    float gettargetx();
    void resetstick(const ObjectRef& obj);

private:
    // The game time of the last step of the fall.
    double lastFall_ = -1.0;
};

}  // namespace pillars
