#include "prefs/PrefKeys.h"

#include <algorithm>

namespace pillars {

std::optional<PreferenceKind> gameKindOf(std::string_view name) {
    auto named = [name](auto key) {
        return key.name == name;
    };
    if (std::ranges::any_of(integerKeys, named)) {
        return PreferenceKind::Integer;
    }
    if (std::ranges::any_of(adFlagKeys, named) || std::ranges::any_of(adIdentifierKeys, named) ||
        named(keys::remoteConfigRetryAt) || std::ranges::any_of(analyticsTextKeys, named)) {
        return PreferenceKind::Text;
    }
    return std::nullopt;
}

}  // namespace pillars
