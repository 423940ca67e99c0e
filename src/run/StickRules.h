#pragma once

#include <cstdint>
#include <limits>

#include "core/Bounds.h"
#include "core/Quat.h"
#include "engine/Ref.h"

namespace pillars {

class Animator;
class Engine;
class GameObject;
class Input;
class NEWPLAYER;
class Transform;

// What the sticks share: how a standing stick takes the touch, where a
// dropped stick sends the hero, and where a fresh stick stands.

// A standing stick takes one release per drop: from its reset (`large` set,
// `dropped` clear) it grows while the screen is held, and the first release
// lets it go. A touch after that, till the next reset, neither grows it nor
// lets it go again.
struct StickTouch {
    bool ready = false;    // standing, and not let go since the reset
    bool grow = false;     // ready and held
    bool release = false;  // ready and let go this frame
};
StickTouch stickTouch(const Input& input, bool large, bool dropped);

// One frame of holding: the height scale grows by `speed` a second while it
// is no more than `cap` (a capped stick in steps of a sixtieth of a second,
// stopping at the first above the cap), and the animator is told the stick
// is growing.
void growStick(Transform& stick, const Ref<Animator>& anim, float seconds, float speed,
               float cap = std::numeric_limits<float>::max());

// The release that lets a stick go: no other counts till its reset, and it is
// kicked over.
void letGoStick(bool& dropped, const Ref<Animator>& anim);

// The world box of an object's sprite; throws MissingObjectError without one.
Bounds spriteBounds(const GameObject& object);

// The rotation a stick falls to, `degrees` about the depth axis, built again
// only when the angle changes (once a run at most): built from Euler angles
// every frame of a fall it was a tenth of the stick's frame.
class FallRotation {
public:
    Quat about(float degrees);

private:
    bool known_ = false;
    std::uint32_t degreesBits_ = 0;
    Quat rotation_{};
};

// Gives the hero its walk for a stick whose far end is at `stickEnd`: onto
// the next pillar when the end lies on it, else just past the end (and down).
// Returns the x to walk to.
float landingTarget(Engine& engine, NEWPLAYER& hero, float stickEnd);

// A new stick, ungrown and upright, at the far edge of the pillar `standOn`.
void placeFreshStick(Transform& stick, const GameObject& standOn);

}  // namespace pillars
