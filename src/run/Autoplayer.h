#pragma once

#include <cstdint>
#include <string>

#include "platform/Input.h"

namespace pillars {

class Engine;

// Plays the run like a good player: holds just long enough for the stick to
// land on the next pillar (now and then aiming at the perfect window), flips
// under the bones in a gap and back before the next pillar, revives with
// bones when it has three and declines otherwise, and starts a new run when
// one has ended. It misses a pillar with probability 1 - skill. It draws on
// the game's one random source, so a seed gives the same play every time.
class Autoplayer : public InputBackend {
public:
    explicit Autoplayer(Engine& engine, float skill = 0.95f) : engine_(engine), skill_(skill) {}

    void poll(Input& input, std::uint64_t frame) override;

    int runsStarted() const { return runs_; }

private:
    void press(Input& input, Vec2 at = {0.5f, 0.5f});
    void release(Input& input, Vec2 at = {0.5f, 0.5f});
    bool clickButton(Input& input, const std::string& name);

    Engine& engine_;
    float skill_;
    // Frames left to hold the touch; -1 when not holding.
    int holdLeft_ = -1;
    // Frames to wait before acting again (a click takes effect next frame).
    int cooldown_ = 0;
    int failedFrames_ = 0;
    int runs_ = 0;
};

}  // namespace pillars
