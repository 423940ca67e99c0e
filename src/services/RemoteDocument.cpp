#include "services/RemoteDocument.h"

#include <nlohmann/json.hpp>

namespace pillars {

RemoteDocumentResult parseRemoteDocument(std::string_view text) {
    RemoteDocumentResult result;
    if (text.size() > kRemoteDocumentLimit) {
        result.error = "the document is larger than 64 KiB";
        return result;
    }
    // The parser takes a NUL byte for the end of its input: anything after
    // the document, NUL or not, is refused as what it is.
    if (text.find('\0') != std::string_view::npos) {
        result.error = "the document has bytes after its end (a NUL byte)";
        return result;
    }
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        result.error = "the document is not valid JSON";
        return result;
    }
    if (!doc.is_object()) {
        result.error = "the document is not a JSON object";
        return result;
    }
    for (const auto& [name, value] : doc.items()) {
        if (!value.is_string()) {
            result.error = "the value of \"" + name + "\" is not a text";
            result.values.clear();
            return result;
        }
        result.values[name] = value.get<std::string>();
    }
    result.ok = true;
    return result;
}

}  // namespace pillars
