#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/Component.h"

namespace pillars {

// Named booleans and triggers that drive an object's animation. The motion
// itself is the presentation's; the game only sets the parameters, and
// switches the animator on or off (the component's enabled flag).
class Animator : public ComponentBase<Animator> {
public:
    void setBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
    bool getBool(std::string_view name) const {
        auto it = bools_.find(std::string(name));
        return it != bools_.end() && it->second;
    }
    // A trigger stays set until the animation takes it.
    void setTrigger(std::string_view name) { ++triggers_[std::string(name)]; }
    // How many times the trigger fired and was not yet taken.
    int pendingTriggers(std::string_view name) const {
        auto it = triggers_.find(std::string(name));
        return it == triggers_.end() ? 0 : it->second;
    }
    bool takeTrigger(std::string_view name) {
        auto it = triggers_.find(std::string(name));
        if (it == triggers_.end() || it->second == 0) {
            return false;
        }
        --it->second;
        return true;
    }

private:
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, int, std::less<>> triggers_;
};

}  // namespace pillars
