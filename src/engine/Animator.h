#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/NamedEntry.h"
#include "core/Vec.h"
#include "engine/Component.h"

namespace pillars {

// A change of how an object looks, on top of its transform: applied in the
// object's own space about its pivot (scale, then rotation in degrees, then
// offset in local units). For a camera, the offset moves the view.
struct Motion {
    Vec2 offset{};
    Vec2 scale{1.0f, 1.0f};
    float rotation = 0.0f;
    friend constexpr bool operator==(Motion, Motion) = default;
};

// Which small procedural movements an animator plays, and how strongly.
// Each one is off until named or switched on.
struct MotionSettings {
    // A hop up and down with a little squash at each landing, while the
    // bool `bobWhile` is true (any time when empty) and, with
    // `bobOnlyWhileMoving`, while the object moves. Switched on by `bob`.
    bool bob = false;
    std::string bobWhile;
    bool bobOnlyWhileMoving = false;
    float bobHeight = 0.06f;  // local units
    float bobRate = 4.0f;     // hops a second
    // A squash and stretch each time the trigger `squashOn` fires: at its
    // deepest the width grows by `squashAmount.x` and the height shrinks by
    // `squashAmount.y` (fractions), then the other way round, dying away.
    std::string squashOn;
    Vec2 squashAmount{0.3f, 0.3f};
    float squashSeconds = 0.25f;
    // A shake that dies away once the animator is switched on; when it is
    // over the animator switches itself off again.
    bool shakeWhileEnabled = false;
    float shakeAmplitude = 0.3f;  // local units at the start
    float shakeSeconds = 0.5f;
};

// Named booleans and triggers that drive an object's animation. The game only
// sets the parameters and switches the animator on or off (the component's
// enabled flag); the movements they drive belong to the presentation, which
// advances them once a drawn frame (nothing moves in headless runs).
class Animator : public ComponentBase<Animator> {
public:
    // Found by the name as given, with no text made for it: a growing stick
    // sets its flag every frame. A text is made only for a name new here.
    void setBool(std::string_view name, bool value) { entryNamed(bools_, name) = value; }
    bool getBool(std::string_view name) const {
        auto it = bools_.find(name);
        return it != bools_.end() && it->second;
    }
    // A trigger stays set until the animation takes it.
    void setTrigger(std::string_view name) { ++entryNamed(triggers_, name); }
    // How many times the trigger fired and was not yet taken.
    int pendingTriggers(std::string_view name) const {
        auto it = triggers_.find(name);
        return it == triggers_.end() ? 0 : it->second;
    }
    bool takeTrigger(std::string_view name) {
        auto it = triggers_.find(name);
        if (it == triggers_.end() || it->second == 0) {
            return false;
        }
        --it->second;
        return true;
    }

    const MotionSettings& motionSettings() const { return settings_; }
    void setMotionSettings(MotionSettings settings) { settings_ = std::move(settings); }

    // Moves the animation on to game time `now` (seconds) with the object at
    // `position`, and returns how the object looks then. Calling it twice at
    // the same time changes nothing. Takes the squash trigger; switches the
    // animator off when its shake is over.
    Motion advance(double now, Vec3 position);
    // What the last advance returned.
    const Motion& motion() const { return motion_; }

private:
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, int, std::less<>> triggers_;
    MotionSettings settings_;

    Motion motion_;
    bool advanced_ = false;
    double lastTime_ = 0.0;
    Vec3 lastPosition_{};
    float bobPhase_ = 0.0f;
    float bobWeight_ = 0.0f;
    float squashLeft_ = 0.0f;
    float shakeElapsed_ = -1.0f;
};

}  // namespace pillars
