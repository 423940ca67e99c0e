#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pillars {

// The remote configuration document: one JSON object from parameter names
// to texts, at most 64 KiB.
//   {"Store": "true", "GameFail": "false", "APPID": "our-app-id"}
constexpr std::size_t kRemoteDocumentLimit = 64 * 1024;

struct RemoteDocumentResult {
    bool ok = false;
    std::map<std::string, std::string> values;
    // Why the document was refused.
    std::string error;
};

// Never throws, whatever the bytes.
RemoteDocumentResult parseRemoteDocument(std::string_view text);

}  // namespace pillars
