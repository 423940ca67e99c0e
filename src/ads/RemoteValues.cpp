#include "ads/RemoteValues.h"

#include <algorithm>
#include <cstdio>

#include "platform/Log.h"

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
    return std::ranges::any_of(adFlagKeys, named) ? RemoteValueKind::Flag : RemoteValueKind::Identifier;
}

bool isAcceptedRemoteValue(TextKey key, std::string_view value) {
    if (remoteValueKind(key) == RemoteValueKind::Flag) {
        return value == "true" || value == "True" || value == "false" || value == "False";
    }
    return !value.empty() && value.size() <= kLongestRemoteIdentifier &&
           std::ranges::all_of(value, identifierChar);
}

std::string escapeForLog(std::string_view text, std::size_t shown) {
    std::string out;
    std::size_t n = std::min(text.size(), shown);
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    if (n < text.size()) {
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

void logRefusedRemoteValue(TextKey key, std::string_view value) {
    log::line("remote config: refused " + std::string(key.name) + " \"" + escapeForLog(value) +
              "\"; the stored value stays");
}

}  // namespace pillars
