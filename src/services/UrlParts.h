#pragma once

#include <optional>
#include <string>

namespace pillars {

// The scheme and host of an address as a URL parser reads them: the scheme
// in lower case, the host without its port (an IPv6 host in brackets, a
// shortened IPv4 address written out in full).
struct UrlParts {
    std::string scheme;
    std::string host;
};

// Nothing when the text is no address. libcurl's parser natively, the
// browser's (or node's) URL on the web.
std::optional<UrlParts> parseUrlParts(const std::string& url);

}  // namespace pillars
