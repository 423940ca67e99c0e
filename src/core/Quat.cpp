#include "core/Quat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pillars {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float wrapDegrees(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f) {
        r += 360.0f;
    }
    return r >= 360.0f ? 0.0f : r;
}

}  // namespace

Quat Quat::fromAxisAngle(Vec3 axis, float deg) {
    float len = axis.length();
    if (len == 0.0f) {
        return identity();
    }
    float half = deg * kDegToRad * 0.5f;
    float s = std::sin(half) / len;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quat Quat::fromEuler(float xDeg, float yDeg, float zDeg) {
    Quat qx = fromAxisAngle({1, 0, 0}, xDeg);
    Quat qy = fromAxisAngle({0, 1, 0}, yDeg);
    Quat qz = fromAxisAngle({0, 0, 1}, zDeg);
    return qy * qx * qz;
}

Vec3 Quat::euler() const {
    // Inverse of y * x * z.
    float sinX = 2.0f * (w * x - y * z);
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ax = 0.0f;
    float ay = 0.0f;
    float az = 0.0f;
    if (std::abs(sinX) > 0.9999f) {
        ax = std::copysign(90.0f, sinX);
        ay = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
        az = 0.0f;
    } else {
        ax = std::asin(sinX) * kRadToDeg;
        ay = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
        az = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
    }
    return {wrapDegrees(ax), wrapDegrees(ay), wrapDegrees(az)};
}

float Quat::angleZ() const {
    // The heading of the rotated x axis in the screen plane.
    Vec3 right = *this * Vec3{1, 0, 0};
    return std::atan2(right.y, right.x) * kRadToDeg;
}

float angleBetween(Quat a, Quat b) {
    float d = std::min(std::abs(dot(a, b)), 1.0f);
    return 2.0f * std::acos(d) * kRadToDeg;
}

}  // namespace pillars
