#include "ReplayFloor.h"

#include "engine/Box2DReplay.h"

namespace pillars {

void timeReplay(benchmark::State& state, const Box2DCallLog& calls, std::size_t firstTimed) {
    Box2DReplay bare;
    bare.playFrames(calls, 0, firstTimed);
    std::size_t frame = firstTimed;
    std::size_t met = 0;
    for (auto _ : state) {
        if (frame < calls.frameEnds.size()) {
            bare.playFrames(calls, frame, frame + 1);
            ++frame;
        }
        met += bare.met();
    }
    benchmark::DoNotOptimize(met);
    state.SetItemsProcessed(state.iterations());
    const std::size_t timed = calls.frameEnds.size() - firstTimed;
    const std::size_t before = firstTimed > 0 ? calls.frameEnds[firstTimed - 1] : 0;
    state.counters["calls"] =
        timed > 0 ? static_cast<double>(calls.calls.size() - before) / static_cast<double>(timed) : 0.0;
}

}  // namespace pillars
