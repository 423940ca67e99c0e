#pragma once

#include "core/Quat.h"
#include "core/Vec.h"

namespace pillars {

float clamp01(float t);

// Linear interpolation with the factor limited to 0..1.
float lerp(float a, float b, float t);
Vec3 lerp(Vec3 a, Vec3 b, float t);

// A step from `current` towards `target` of at most `maxDistance`; it never
// overshoots, and a non-positive step leaves `current` where it is.
Vec2 moveTowards(Vec2 current, Vec2 target, float maxDistance);
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);
float moveTowards(float current, float target, float maxDelta);

// Spherical interpolation along the shorter arc, factor limited to 0..1.
Quat slerp(Quat a, Quat b, float t);

}  // namespace pillars
