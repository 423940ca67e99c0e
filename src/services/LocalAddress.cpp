#include "services/LocalAddress.h"

#include <algorithm>
#include <optional>

#include "services/UrlParts.h"

namespace pillars {

bool isThisMachine(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (host == "localhost" || host == "[::1]" || host == "::1") {
        return true;
    }
    if (host.rfind("127.", 0) != 0) {
        return false;
    }
    int parts = 0;
    std::size_t at = 0;
    while (at <= host.size()) {
        std::size_t dot = host.find('.', at);
        std::string part = host.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255) {
            return false;
        }
        ++parts;
        if (dot == std::string::npos) {
            break;
        }
        at = dot + 1;
    }
    return parts == 4;
}

bool isPlainHttpToThisMachine(const std::string& url) {
    std::optional<UrlParts> parsed = parseUrlParts(url);
    return parsed && parsed->scheme == "http" && isThisMachine(parsed->host);
}

}  // namespace pillars
