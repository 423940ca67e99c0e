// Any bytes are either a document or a refusal with its reason, never an
// exception; a document that was taken, written out again as JSON, gives
// the same values.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "services/RemoteDocument.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "remote document fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    pillars::RemoteDocumentResult result = pillars::parseRemoteDocument(text);
    if (!result.ok) {
        if (result.error.empty() || !result.values.empty()) {
            fail("a refusal without a reason, or with values", result.error);
        }
        return 0;
    }
    if (!result.error.empty()) {
        fail("a document taken with a reason for refusing it", result.error);
    }
    if (size > pillars::kRemoteDocumentLimit) {
        fail("a document over the size limit was taken", std::to_string(size) + " bytes");
    }

    nlohmann::json doc(result.values);
    std::string written = doc.dump();
    if (written.size() > pillars::kRemoteDocumentLimit) {
        // Escapes can make the text longer than the one that was read.
        return 0;
    }
    pillars::RemoteDocumentResult again = pillars::parseRemoteDocument(written);
    if (!again.ok || again.values != result.values) {
        fail("the values written out as JSON read back otherwise", again.error + "\n" + written);
    }
    return 0;
}
