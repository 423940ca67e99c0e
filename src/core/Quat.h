#pragma once

#include <cmath>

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
    // Inline, as the products below: transforms and sprites use them on
    // every change. The same operations in the same order wherever they
    // are inlined, so the same bits.
    Quat normalized() const {
        float len = std::sqrt(x * x + y * y + z * z + w * w);
        if (len == 0.0f) {
            return identity();
        }
        return {x / len, y / len, z / len, w / len};
    }

    friend Quat operator*(Quat a, Quat b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend Vec3 operator*(Quat q, Vec3 v) {
        Vec3 u{q.x, q.y, q.z};
        Vec3 t = 2.0f * cross(u, v);
        return v + q.w * t + cross(u, t);
    }
    friend constexpr bool operator==(Quat a, Quat b) = default;
};

inline float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// The angle in degrees between two rotations.
float angleBetween(Quat a, Quat b);

}  // namespace pillars
