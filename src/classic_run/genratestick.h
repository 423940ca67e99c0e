#pragma once

#include "core/Quat.h"
#include "core/Task.h"
#include "core/Vec.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Ref.h"
#include "run/StickRules.h"

namespace pillars {

class Animator;
class Gamemanager1;

// The classic stick: grows while the screen is held, falls when released,
// and 0.8 s after the release hands out the walk targets: the main run's
// hero gets the x that the `NEWSTICK` on this object judges, handed this
// stick's far end then, the classic hero gets this stick's end point (its
// first child).
class genratestick : public ComponentBase<genratestick> {
public:
    // Ready to grow: from a reset until 0.2 s after a release.
    bool large = true;
    // Degrees about the depth axis to fall to; -180 once the classic hero fails.
    float rotationangle = -90.0f;
    float sclaingspeed = 2.0f;   // height scale per second of holding
    float dropingspeed = 10.0f;  // fall interpolation per second
    Ref<Animator> anim;
    ObjectRef newplayer;  // the object carrying the main run's hero

    void update() override;

    Task changepressedstate();
    void resetstick(Vec2 position);

private:
    // Let go since the last reset: one release, one drop and one hand-out,
    // however soon the next touch comes.
    bool dropped_ = false;
    // The run manager whose pause stops the stick, found once: a search of
    // the scene every frame would cost more than the stick itself.
    Ref<Gamemanager1> manager_;
    FallRotation lying_;
};

}  // namespace pillars
