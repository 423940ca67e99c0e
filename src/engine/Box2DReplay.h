#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/Vec.h"
#include "engine/Box2DCalls.h"

namespace pillars {

// A bare Box2D world that is made to do the calls a game's physics noted
// (see Box2DCallLog), one by one, with nothing of the engine around it: a
// contact listener noting what began and ended touching, ray and query
// callbacks keeping what they met, as the physics' own do. Benchmarks time
// it as the floor under a game's frames.
class Box2DReplay {
public:
    Box2DReplay();
    ~Box2DReplay();
    Box2DReplay(const Box2DReplay&) = delete;
    Box2DReplay& operator=(const Box2DReplay&) = delete;

    void play(const Box2DCall& call);
    // The calls of frames [from, to) of `log`.
    void playFrames(const Box2DCallLog& log, std::size_t from, std::size_t to);

    // What the last step, ray cast and query met, in all, and what every
    // test of a single box met so far.
    std::size_t met() const;
    // The pairs of bodies touching as of the last step, by the order in
    // which the physics made them, in Box2D's order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> touchingPairs() const;
    // Where a body stands: its origin and angle; nothing if it is not there.
    struct Place {
        Vec2 position{};
        float angle = 0.0f;
    };
    bool has(std::uint64_t body) const;
    std::size_t bodyCount() const;
    Place place(std::uint64_t body) const;

private:
    struct World;
    std::unique_ptr<World> world_;
};

}  // namespace pillars
