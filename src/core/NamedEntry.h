#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pillars {

// The value kept under `name` in a map of texts that compares with views,
// made (value-initialised) if there is none: found by the name as given, so
// that a text is made only for a name the map has not seen.
template <class V>
V& entryNamed(std::map<std::string, V, std::less<>>& values, std::string_view name) {
    auto it = values.lower_bound(name);
    if (it == values.end() || it->first != name) {
        it = values.emplace_hint(it, std::string(name), V{});
    }
    return it->second;
}

}  // namespace pillars
