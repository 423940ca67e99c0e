#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "replay/Autoplayer.h"
#include "replay/InputScript.h"

namespace pillars {

class Engine;

// Where the input of a `sim` session comes from: a script, the autoplayer,
// and the tour of the build list on top of either. Each tells of the scenes
// it loads, which the recording keeps as load lines.
using SimLoadListener = std::function<void(const std::string& scene)>;

// Plays a script: each event in the first frame that starts at or after its
// time.
class SimScriptPlayer : public InputBackend {
public:
    SimScriptPlayer(Engine& engine, const std::vector<ScriptEvent>& events, double dt, std::ostream& err,
                    SimLoadListener onLoad);

    void poll(Input& input, std::uint64_t frame) override;

private:
    void play(const ScriptEvent& e);

    Engine& engine_;
    const std::vector<ScriptEvent>& events_;
    std::vector<std::uint64_t> frames_;
    std::size_t next_ = 0;
    std::ostream& err_;
    SimLoadListener onLoad_;
};

// The autoplayer (which draws from a random stream of its own, so that a
// replay of its recording gets the same game), with its pause injector.
// Its restarts are scene loads, not input, so they are reported to be
// recorded as such.
class SimAutoplayer : public InputBackend {
public:
    SimAutoplayer(Engine& engine, float skill, std::uint64_t seed, double pauseChance,
                  SimLoadListener onLoad);

    void poll(Input& input, std::uint64_t frame) override;

private:
    Engine& engine_;
    Autoplayer player_;
    SimLoadListener onLoad_;
};

// Loads the scenes of the build list in turn, one every so many frames,
// starting after the session's first scene, as a script's load lines would,
// before the player behind it gets its turn. The turn is kept here, not read
// from the scene playing, so that every scene gets its share whatever the
// player does in between.
class SimTour : public InputBackend {
public:
    SimTour(Engine& engine, InputBackend& player, const std::string& first, std::uint64_t every,
            SimLoadListener onLoad);

    void poll(Input& input, std::uint64_t frame) override;

private:
    Engine& engine_;
    InputBackend& player_;
    std::uint64_t every_;
    SimLoadListener onLoad_;
    std::vector<std::string> order_;
    std::size_t next_ = 0;
};

}  // namespace pillars
