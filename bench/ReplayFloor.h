#pragma once

#include <cstddef>

#include <benchmark/benchmark.h>

#include "engine/Box2DCalls.h"

namespace pillars {

// The floor under a benchmark of the game's frames: a bare Box2D world
// (Box2DReplay) doing the calls the game's physics made in the same frames,
// noted beforehand from the same session, untimed. Frames [0, firstTimed)
// of `calls` (the scene's loading, its first frames) are played before the
// clock starts; then each iteration plays the next frame's calls, and once
// they run out, none. Run it for as many iterations as the log has frames
// after the first timed one, as the game's benchmark ran.
void timeReplay(benchmark::State& state, const Box2DCallLog& calls, std::size_t firstTimed);

}  // namespace pillars
