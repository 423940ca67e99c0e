#pragma once

#include <vector>

#include "core/Task.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Physics2D.h"
#include "engine/Ref.h"

namespace pillars {

class Animator;
class Gamemanager1;
class TextLabel;
class offsetscript;

// The classic hero: walks to the end of the fallen classic stick and finds
// out by itself, with a ray cast straight down from its probe point,
// whether a pillar is under it. A pillar means arrival; nothing under the
// probe, a pillar's side, or straying from the camera ends the run.
class player : public ComponentBase<player> {
public:
    Ref<Gamemanager1> GM;
    ObjectRef movetarget;  // the point walked to; none while standing
    ObjectRef raycaster;   // the probe point the ray starts from
    float speed = 0.0f;
    float fallingspeed = 0.0f;
    Ref<TextLabel> helptext;
    Ref<TextLabel> highestscore;
    bool isfailed = false;
    // Every hit of this frame's ray, nearest first.
    std::vector<RaycastHit2D> hit1;
    Ref<offsetscript> ofsetscript;
    ObjectRef playpanel;
    ObjectRef failpanel;
    Ref<Animator> anim;

    void start() override;
    void update() override;
    void onCollisionEnter2D(const Collision2D& collision) override;
    // A run left before it failed (back to the menu, a restart, a quit)
    // ends here: its best is kept, without the fail panel.
    void onDestroy() override;

    // Ends the run. Safe to run again during the same fall: each run gives
    // the same stored best, label and panels.
    void fail();

    Task resetstick(ObjectRef point);

private:
    bool playing_ = false;
};

}  // namespace pillars
