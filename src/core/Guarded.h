#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "core/Log.h"

namespace pillars {

// Runs one piece of game code (a hook, a delayed call, a sequence step) so
// that an error in it is logged as "<what> of <who>: <error>" and the frame
// goes on with the next one. The texts are only put together on an error:
// this runs for every hook of every frame.
template <class F>
bool runGuarded(std::string_view what, std::string_view who, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        log::error(std::string(what) + " of " + std::string(who) + ": " + e.what());
    } catch (...) {
        log::error(std::string(what) + " of " + std::string(who) + ": unknown error");
    }
    return false;
}

}  // namespace pillars
