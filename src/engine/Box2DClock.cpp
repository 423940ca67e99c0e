#include "engine/Box2DClock.h"

#include <box2d/b2_timer.h>

// The timer's whole surface, as Box2D declares it. Its members, where the
// header gives it any, are never read.
b2Timer::b2Timer() = default;

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const { return 0.0f; }

namespace pillars {

void linkStoppedBox2DClock() {}

}  // namespace pillars
