#pragma once

#include "engine/Box2DCalls.h"
#include "engine/Physics2D.h"

class b2World;

namespace pillars {

// What tests and benchmarks reach inside the physics for, and the game never
// does: Box2D's own world, to look at its bodies or time a bare step beside
// the game's, and the log of every call made to Box2D, which a benchmark
// plays again on a bare world (Box2DReplay) as the floor under the game's
// frames. A change made to the world directly is not seen by the quiet-step
// skip nor by the placing, which leaves alone a body whose transform and
// collider did not change.
struct Physics2DInternals {
    static b2World& world(Physics2D& physics) { return *physics.world_; }
    // Every call made to Box2D from now on is noted in `log` (none while it
    // is null). Whoever reads the log ends its frames.
    static void setCallLog(Physics2D& physics, Box2DCallLog* log) { physics.callLog_ = log; }
};

}  // namespace pillars
