#include "ads/RemoteValues.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/Log.h"

namespace pillars {
namespace {

bool identifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '~' ||
           c == '/' || c == '.' || c == '_' || c == ':' || c == '-';
}

}  // namespace

RemoteValueKind remoteValueKind(TextKey key) {
    auto named = [&key](FlagKey flag) {
        return flag.name == key.name;
    };
    return std::any_of(std::begin(adFlagKeys), std::end(adFlagKeys), named) ? RemoteValueKind::Flag
                                                                            : RemoteValueKind::Identifier;
}

bool isAcceptedRemoteValue(TextKey key, std::string_view value) {
    if (remoteValueKind(key) == RemoteValueKind::Flag) {
        return value.size() <= kLongestRemoteFlag &&
               std::all_of(std::begin(value), std::end(value), [](char c) { return c >= 0x20 && c < 0x7f; });
    }
    return !value.empty() && value.size() <= kLongestRemoteIdentifier &&
           std::all_of(std::begin(value), std::end(value), identifierChar);
}

std::string shortenForLog(std::string_view text, std::size_t shown) {
    std::string out(text.substr(0, shown));
    if (shown < text.size()) {
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

void logRefusedRemoteValue(TextKey key, std::string_view value) {
    log::line("remote config: refused " + std::string(key.name) + " \"" + shortenForLog(value) +
              "\"; the stored value stays");
}

}  // namespace pillars
