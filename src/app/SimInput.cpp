#include "app/SimInput.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/SceneRegistry.h"
#include "replay/ScriptEventPlayer.h"

namespace pillars {

SimScriptPlayer::SimScriptPlayer(Engine& engine, const std::vector<ScriptEvent>& events, double dt,
                                 std::ostream& err, SimLoadListener onLoad)
    : engine_(engine), events_(events), err_(err), onLoad_(std::move(onLoad)) {
    frames_.reserve(events_.size());
    for (const ScriptEvent& e : events_) {
        frames_.push_back(scriptFrameOf(e.time, dt));
    }
}

void SimScriptPlayer::poll(Input& /*input*/, std::uint64_t frame) {
    while (next_ < events_.size() && frames_[next_] <= frame) {
        play(events_[next_]);
        ++next_;
    }
}

void SimScriptPlayer::play(const ScriptEvent& e) {
    if (!playScriptEvent(engine_, e)) {
        err_ << "click " << log::printable(e.name) << ": no active button\n";
    }
    if (e.action == ScriptAction::Load) {
        onLoad_(e.name);
    }
}

SimAutoplayer::SimAutoplayer(Engine& engine, float skill, std::uint64_t seed, double pauseChance,
                             SimLoadListener onLoad)
    : engine_(engine), player_(engine, skill, seed), onLoad_(std::move(onLoad)) {
    player_.setPauseChance(pauseChance);
}

void SimAutoplayer::poll(Input& input, std::uint64_t frame) {
    int runs = player_.runsStarted();
    player_.poll(input, frame);
    if (player_.runsStarted() != runs && engine_.activeScene() != nullptr) {
        onLoad_(engine_.activeScene()->name);
    }
}

SimTour::SimTour(Engine& engine, InputBackend& player, const std::string& first, std::uint64_t every,
                 SimLoadListener onLoad)
    : engine_(engine), player_(player), every_(every), onLoad_(std::move(onLoad)) {
    for (const SceneInfo* s : engine.scenes().all()) {
        order_.push_back(s->name);
    }
    auto at = std::find(order_.begin(), order_.end(), first);
    next_ = at == order_.end() ? 0 : static_cast<std::size_t>(at - order_.begin()) + 1;
}

void SimTour::poll(Input& input, std::uint64_t frame) {
    if (frame > 0 && frame % every_ == 0 && !order_.empty()) {
        const std::string& name = order_[next_ % order_.size()];
        ++next_;
        engine_.loadScene(name);
        onLoad_(name);
    }
    player_.poll(input, frame);
}

}  // namespace pillars
