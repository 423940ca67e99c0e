#pragma once

#include "core/Vec.h"

namespace pillars {

// A rotation as a unit quaternion. The game works in the screen plane, so the
// usual rotation is about z, but objects keep a full 3D rotation.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static constexpr Quat identity() { return {}; }

    // Rotation from angles in degrees: about z first, then x, then y
    // (the usual order for a 2D game seen along z).
    static Quat fromEuler(float xDeg, float yDeg, float zDeg);
    static Quat fromEuler(Vec3 deg) { return fromEuler(deg.x, deg.y, deg.z); }
    static Quat fromAxisAngle(Vec3 axis, float deg);

    // Angles in degrees, each in [0, 360), as set by fromEuler.
    Vec3 euler() const;
    // The angle about z in degrees, in (-180, 180]: what a 2D body sees.
    float angleZ() const;

    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const;

    friend Quat operator*(Quat a, Quat b);
    friend Vec3 operator*(Quat q, Vec3 v);
    friend constexpr bool operator==(Quat a, Quat b) = default;
};

float dot(Quat a, Quat b);
// The angle in degrees between two rotations.
float angleBetween(Quat a, Quat b);

}  // namespace pillars
