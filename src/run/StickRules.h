#pragma once

#include "core/Bounds.h"

namespace pillars {

class Engine;
class GameObject;
class NEWPLAYER;
class Transform;

// What the run's stick and the tutorial's stick share: where a dropped stick
// sends the hero, and where a fresh stick stands.

// The world box of an object's sprite; throws MissingObjectError without one.
Bounds spriteBounds(const GameObject& object);

// Gives the hero its walk for a stick whose far end is at `stickEnd`: onto
// the next pillar when the end lies on it, else just past the end (and down).
// Returns the x to walk to.
float landingTarget(Engine& engine, NEWPLAYER& hero, float stickEnd);

// A new stick, ungrown and upright, at the far edge of the pillar `standOn`.
void placeFreshStick(Transform& stick, const GameObject& standOn);

}  // namespace pillars
