#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/Log.h"

namespace pillars {

// Runs one piece of game code (a hook, a delayed call, a sequence step) so
// that an error in it is logged and the frame goes on with the next one.
template <class F>
bool runGuarded(std::string_view context, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        log::error(std::string(context) + ": " + e.what());
    } catch (...) {
        log::error(std::string(context) + ": unknown error");
    }
    return false;
}

}  // namespace pillars
