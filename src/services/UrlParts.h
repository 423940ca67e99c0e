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

    bool operator==(const UrlParts&) const = default;
};

// Nothing when the text is no address. libcurl's parser natively (the one
// that reads the address again when the request is made), the browser's (or
// node's) URL on the web. Where libcurl cannot be loaded, readUrlParts: an
// address is then taken or refused as it would be with libcurl, and the
// game goes on without the web (CurlLibrary says so once).
std::optional<UrlParts> parseUrlParts(const std::string& url);

// The same reading without any library: SCHEME://[USER@]HOST[:PORT][/...],
// where HOST is a name, an IPv4 address (in any form inet_aton reads,
// written back out in full) or an IPv6 one in brackets.
std::optional<UrlParts> readUrlParts(const std::string& url);

}  // namespace pillars
