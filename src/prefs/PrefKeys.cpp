#include "prefs/PrefKeys.h"

#include <algorithm>
#include <iterator>

namespace pillars {

std::optional<PreferenceKind> gameKindOf(std::string_view name) {
    auto named = [name](auto key) {
        return key.name == name;
    };
    if (std::any_of(std::begin(integerKeys), std::end(integerKeys), named)) {
        return PreferenceKind::Integer;
    }
    if (std::any_of(std::begin(adFlagKeys), std::end(adFlagKeys), named) ||
        std::any_of(std::begin(adIdentifierKeys), std::end(adIdentifierKeys), named) ||
        named(keys::remoteConfigRetryAt) ||
        std::any_of(std::begin(analyticsTextKeys), std::end(analyticsTextKeys), named)) {
        return PreferenceKind::Text;
    }
    return std::nullopt;
}

}  // namespace pillars
