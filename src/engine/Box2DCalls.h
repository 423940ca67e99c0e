#pragma once

#include <cstdint>
#include <vector>

namespace pillars {

// One call the physics made to Box2D that changes its world or asks it
// something, with what it was given. Benchmarks replay a game's calls on a
// bare Box2D world to time Box2D alone doing the same work.
struct Box2DCall {
    enum class Kind : std::uint8_t {
        CreateBody,  // `flag`: a moving (dynamic) body, else a kinematic one, or static if `a` is 1
        DestroyBody,
        CreateFixture,  // a box: half extents `a`, `b`, centre `c`, `d`; `flag`: a sensor
        DestroyFixture,
        ReshapeFixture,  // the body's box given half extents `a`, `b`, centre `c`, `d`
        SetTransform,    // position `a`, `b`, angle `c`
        SetEnabled,      // `flag`
        SetAwake,        // `flag`
        Step,            // time `a`
        QueryPoint,      // the point `a`, `b` tested against the boxes near it
        RayCast,         // from `a`, `b` to `c`, `d`
        TestPoint,       // whether the body's box holds the point `a`, `b`
        RayCastBox,      // the body's box alone, from `a`, `b` to `c`, `d`
    };
    Kind kind{};
    bool flag = false;
    // The body, by the order in which the physics made it.
    std::uint64_t body = 0;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};

// Every such call, in order, and where each frame's calls end.
struct Box2DCallLog {
    std::vector<Box2DCall> calls;
    // The index in `calls` one past each frame's last, frame by frame.
    std::vector<std::size_t> frameEnds;
    void endFrame() { frameEnds.push_back(calls.size()); }
};

}  // namespace pillars
