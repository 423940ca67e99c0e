#pragma once

namespace pillars {

// The work the physics leaves out of Box2D's, each part on by default and
// each one held by a test to change no report, no touching pair and no ray
// hit; whole autoplayed sessions of every scene play the same with all of
// them off (`plain()`). Given once, when the engine is made (EngineDef).
struct Physics2DDef {
    // A frame in which no body was added, removed, moved, reshaped, enabled
    // or disabled, after a step that itself had nothing to catch up on, is
    // not stepped: Box2D would find every contact as it left it, report
    // nothing and move nothing.
    bool skipQuietSteps = true;
    // Box2D's solver is left out of every step (a step passes no time):
    // nothing ever gives a body speed and no contact is solved, so it would
    // move nothing but a moving body by the rounding of its centre of mass,
    // which the next placing puts back.
    bool skipSolver = true;
    // A body that never moves by itself is kinematic rather than static, so
    // that it can sleep or be woken as `sleepStill` wants; Box2D pairs
    // bodies alike for both (only where one side is dynamic).
    bool stillBodiesKinematic = true;
    // Only the bodies placed, built, reshaped or enabled since the last step
    // are awake for it, so that Box2D leaves alone the contacts of bodies
    // that stood still. Needs `stillBodiesKinematic` (a static body cannot
    // be woken): without it every moving body stays awake.
    bool sleepStill = true;
    // A ray cast asks which boxes hold its origin only when some box comes
    // near enough to the origin to hold it.
    bool skipClearOrigins = true;
    // Ray casts test each box as Box2D's tree tests its leaves, instead of
    // walking the tree.
    bool castPastEachBox = true;

    // Every part off: Box2D doing all of its own work, as a plain use of it
    // would.
    static constexpr Physics2DDef plain() {
        return {.skipQuietSteps = false,
                .skipSolver = false,
                .stillBodiesKinematic = false,
                .sleepStill = false,
                .skipClearOrigins = false,
                .castPastEachBox = false};
    }
};

}  // namespace pillars
