#pragma once

#include <exception>
#include <string_view>

namespace pillars {

// Logs "<what> of <who>: <error>"; out of line, as errors are rare.
[[gnu::cold]] void logGuardedError(std::string_view what, std::string_view who, std::string_view error);

// Runs one piece of game code (a hook, a delayed call, a sequence step) so
// that an error in it is logged as "<what> of <who>: <error>" and the frame
// goes on with the next one. The texts are only put together on an error.
// Always inline: this runs for every hook of every frame, and a call of
// its own for each cost more than many hooks do.
template <class F>
[[gnu::always_inline]] inline bool runGuarded(std::string_view what, std::string_view who, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        logGuardedError(what, who, e.what());
    } catch (...) {
        logGuardedError(what, who, "unknown error");
    }
    return false;
}

}  // namespace pillars
