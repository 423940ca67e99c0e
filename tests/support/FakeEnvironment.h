#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "storage/PreferencePath.h"

namespace pillars::test {

// A made-up environment: the variables it names are set, no others.
using Environment = std::map<std::string, std::string, std::less<>>;

// An environment lookup that answers from `env`, which must outlive it.
inline EnvironmentLookup lookupIn(const Environment& env) {
    return [&env](std::string_view name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

}  // namespace pillars::test
