#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pillars {

// `data` as one gzip member (RFC 1952), as an HTTP body with
// Content-Encoding: gzip carries it. Empty only if zlib cannot start.
std::optional<std::string> gzipCompress(std::string_view data);

}  // namespace pillars
