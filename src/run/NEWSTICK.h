#pragma once

#include "core/Task.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Ref.h"
#include "engine/SoundSource.h"

namespace pillars {

class Animator;
class Gamemanager1;
class NEWPLAYER;

// The stick: grows while the screen is held, is kicked over on release and
// swings down towards the next pillar; 0.8 s after the release its far end
// is judged and the hero is sent walking.
class NEWSTICK : public ComponentBase<NEWSTICK> {
public:
    Ref<Gamemanager1> GM;
    Ref<NEWPLAYER> player;
    float targetx = 0.0f;
    // Ready: from a reset until 0.2 s after a release. While set the stick
    // may grow and does not fall.
    bool large = true;
    // Let go since the last reset: one release, one judgement. A touch in
    // the moments after a release neither grows the stick nor drops it again.
    bool dropped = false;
    Ref<Animator> anim;
    Ref<SoundSource> stickstand;  // the growing sound, on while its object is
    SoundClip flstick;            // the landing sound
    Ref<SoundSource> audio;
    bool soundtest = false;
    // Degrees in the screen plane, counterclockwise positive: -90 lies flat
    // towards the next pillar, -180 hangs straight down.
    float rotationangle = -90.0f;
    float sclaingspeed = 2.0f;
    float dropingspeed = 10.0f;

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
