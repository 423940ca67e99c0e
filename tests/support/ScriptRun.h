#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AudioOutput.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "replay/InputScript.h"
#include "replay/ScriptEventPlayer.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "support/SceneFixture.h"

namespace pillars::test {

struct ScriptRunSetup {
    std::string scene = "play";
    std::uint64_t seed = 3;
    bool freshStore = false;
};

// An input script played through a real scene, as `pillars sim --input`
// plays it: each line in the first frame at or after its time, 60 frames a
// second, on a store in memory. By default the run of the bug reports: seed
// 3, scene "play", a store holding 10 bones and the tutorial done.
class ScriptRun : public InputBackend {
public:
    static constexpr double kStep = 1.0 / 60.0;

    ScriptRun() : ScriptRun(ScriptRunSetup{}) {}
    // The scene is loaded here, not by the rig, so that the script's first
    // lines come in its first frame.
    explicit ScriptRun(const ScriptRunSetup& setup)
        : rig_({.scene = "", .seed = setup.seed, .returningPlayer = !setup.freshStore}),
          engine_(rig_.engine) {
        engine_.setAudio(&heard_);
        engine_.setInputBackend(this);
        engine_.loadSceneNow(setup.scene);
    }
    ~ScriptRun() override { engine_.setInputBackend(nullptr); }
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // Adds the script's lines (times from the session's start) and plays on
    // until `untilSeconds` of the session have passed.
    void play(std::string_view script, double untilSeconds) {
        for (ScriptEvent& e : parseInputScript(script)) {
            events_.push_back(std::move(e));
        }
        std::stable_sort(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(),
                         [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
        runUntil(untilSeconds);
    }
    void runUntil(double seconds) {
        while (static_cast<double>(engine_.frameCount()) * kStep < seconds - kScriptTimeTolerance) {
            engine_.step(static_cast<float>(kStep));
        }
    }

    void poll(Input& /*input*/, std::uint64_t frame) override {
        while (next_ < events_.size() && scriptFrameOf(events_[next_].time, kStep) <= frame) {
            playScriptEvent(engine_, events_[next_]);
            ++next_;
        }
    }

    std::size_t logged(const std::string& line) const {
        std::vector<std::string> texts = rig_.logs.texts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), line));
    }
    // Every line logged so far, in order.
    std::vector<std::string> log() const { return rig_.logs.texts(); }
    std::size_t heard(const std::string& clip) const {
        return static_cast<std::size_t>(std::count_if(heard_.played().begin(), heard_.played().end(),
                                                      [&](const auto& p) { return p.clip == clip; }));
    }

    Engine& engine() { return engine_; }
    HeadlessAudio& audio() { return heard_; }
    PreferenceStore& store() { return rig_.store; }
    Gamemanager1& manager() { return *engine_.findFirst<Gamemanager1>(); }
    NEWSTICK& stick() { return *engine_.findFirst<NEWSTICK>(); }
    NEWPLAYER& hero() { return *engine_.findFirst<NEWPLAYER>(); }
    bool shown(const char* objectName) {
        GameObject* o = engine_.findObject(objectName);
        return o != nullptr && o->activeInHierarchy();
    }

private:
    // Heard until the engine is gone.
    HeadlessAudio heard_;
    SceneRig rig_;
    Engine& engine_;
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace pillars::test
