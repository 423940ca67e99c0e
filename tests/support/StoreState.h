#pragma once

#include <map>
#include <string>

#include "storage/PreferenceStore.h"

namespace pillars::test {

// A store's entries as KEY -> "int N" or "text T": what two moments of a
// store are compared by.
using StoreState = std::map<std::string, std::string>;

inline StoreState stateOf(const PreferenceStore& store) {
    StoreState state;
    for (const PreferenceEntry& e : store.entries()) {
        state[e.key] =
            e.kind == PreferenceKind::Integer ? "int " + std::to_string(e.intValue) : "text " + e.textValue;
    }
    return state;
}

}  // namespace pillars::test
