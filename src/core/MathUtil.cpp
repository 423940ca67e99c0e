#include "core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace pillars {

float clamp01(float t) {
    // NaN goes to 0 so that a bad factor never leaks into a transform.
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    return t < 1.0f ? t : 1.0f;
}

float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }

Vec3 lerp(Vec3 a, Vec3 b, float t) {
    float f = clamp01(t);
    return a + (b - a) * f;
}

namespace {

// The same step for points of any dimension.
template <class V>
V stepTowards(V current, V target, float maxDistance) {
    V delta = target - current;
    float dist = delta.length();
    if (dist == 0.0f || dist <= maxDistance) {
        return target;
    }
    if (maxDistance <= 0.0f) {
        return current;
    }
    return current + delta * (maxDistance / dist);
}

}  // namespace

Vec2 moveTowards(Vec2 current, Vec2 target, float maxDistance) {
    return stepTowards(current, target, maxDistance);
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
    return stepTowards(current, target, maxDistance);
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) {
        return target;
    }
    if (maxDelta <= 0.0f) {
        return current;
    }
    return current + std::copysign(maxDelta, target - current);
}

Quat slerp(Quat a, Quat b, float t) {
    float f = clamp01(t);
    float cosTheta = dot(a, b);
    // Take the shorter way round.
    if (cosTheta < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    if (cosTheta > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w + (b.w - a.w) * f};
        return r.normalized();
    }
    float theta = std::acos(std::min(cosTheta, 1.0f));
    float sinTheta = std::sin(theta);
    float wa = std::sin((1.0f - f) * theta) / sinTheta;
    float wb = std::sin(f * theta) / sinTheta;
    Quat r{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    return r.normalized();
}

}  // namespace pillars
