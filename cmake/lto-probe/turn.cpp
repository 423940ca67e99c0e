#include "turn.h"

#include <cmath>

// Read by rotate, which makes it pure rather than const.
float two = 2.0f;

__attribute__((noinline)) float Turn::angle() const {
    Axis right = rotate(*this, Axis{1.0f, 0.0f, 0.0f});
    return std::atan2(right.y, right.x) * 57.2957795f;
}

__attribute__((noinline)) Axis rotate(Turn t, Axis a) {
    Axis u{t.x, t.y, t.z};
    Axis c{two * (u.y * a.z - u.z * a.y), two * (u.z * a.x - u.x * a.z), two * (u.x * a.y - u.y * a.x)};
    Axis d{u.y * c.z - u.z * c.y, u.z * c.x - u.x * c.z, u.x * c.y - u.y * c.x};
    return {a.x + t.w * c.x + d.x, a.y + t.w * c.y + d.y, a.z + t.w * c.z + d.z};
}
