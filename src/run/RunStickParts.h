#pragma once

#include <limits>

#include "engine/ObjectRef.h"
#include "engine/Ref.h"
#include "engine/SoundSource.h"
#include "run/StickRules.h"

namespace pillars {

class Animator;
class Gamemanager1;
class Input;
class NEWPLAYER;
class Transform;

// What the run's stick and the tutorial's stick are told by their scene and
// keep between frames: the tutorial's is the run's with a growth cap and a
// length test, over the same parts.
struct RunStickParts {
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

    // The frame's touch for the stick on `stick`, whose far end is noted
    // first, as the judgement reads it.
    StickTouch takeTouch(const GameObject& stick, const Input& input);
    // One frame of holding: the landing sound may sound again at the next
    // fall, the growing sound is on, and the stick grows, up to `cap`.
    void growWhileHeld(Transform& stick, float seconds, float cap = std::numeric_limits<float>::max());
    // Ready again, ungrown and upright at the far edge of the pillar `standOn`.
    void standAgain(Transform& stick, const ObjectRef& standOn);
    // The rotation the stick falls to, `rotationangle` in the screen plane.
    Quat fallRotation() { return fall_.about(rotationangle); }

private:
    FallRotation fall_;
};

}  // namespace pillars
