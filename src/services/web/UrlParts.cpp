// The web's address parser: the URL of the page's JavaScript (node's under
// node), which writes hosts out as libcurl does (127.1 as 127.0.0.1, IPv6
// in brackets).
#include "services/UrlParts.h"

#include <vector>

#include <emscripten.h>

// Writes "scheme host" into `buffer` and gives its length in bytes (which
// may exceed what fitted), or -1 for a text that is no address.
EM_JS(int, browserUrlParts, (const char* url, char* buffer, int size), {
    var parsed;
    try {
        parsed = new URL(UTF8ToString(url));
    } catch (e) {
        return -1;
    }
    var text = parsed.protocol.slice(0, -1).toLowerCase() + " " + parsed.hostname;
    stringToUTF8(text, buffer, size);
    return lengthBytesUTF8(text);
});

namespace pillars {

std::optional<UrlParts> parseUrlParts(const std::string& url) {
    std::vector<char> text(url.size() + 64, '\0');
    int length = browserUrlParts(url.c_str(), text.data(), static_cast<int>(text.size()));
    if (length < 0 || length >= static_cast<int>(text.size())) {
        return std::nullopt;
    }
    std::string both(text.data(), static_cast<std::size_t>(length));
    std::size_t space = both.find(' ');
    return UrlParts{both.substr(0, space), both.substr(space + 1)};
}

}  // namespace pillars
