#include "core/Guarded.h"

#include <string>

#include "core/Log.h"

namespace pillars {

void logGuardedError(std::string_view what, std::string_view who, std::string_view error) {
    log::error(std::string(what) + " of " + std::string(who) + ": " + std::string(error));
}

}  // namespace pillars
