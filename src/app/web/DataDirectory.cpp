// The files the game ships with, as the web build has them. The page carries
// them in its own file system at /share/pillars (web/CMakeLists.txt embeds
// them there); under node the program is build-web/node/pillars.js on the
// real file system, and its files are beside it in build-web/share/pillars,
// as for a native program in bin/. Node has no /proc/self/exe of ours: the
// script's own path names the program.
#include "app/DataDirectory.h"

#include <cstddef>
#include <string>
#include <vector>

#include <emscripten.h>

// Writes the path of the running script under node into `buffer` (empty in a
// page) and gives its length in bytes, which may exceed what fitted.
EM_JS(int, nodeScriptPath, (char* buffer, int size), {
    var path = (typeof process == "object" && typeof __filename == "string") ? __filename : "";
    stringToUTF8(path, buffer, size);
    return lengthBytesUTF8(path);
});

namespace pillars {

std::filesystem::path dataDirectoryFor(const std::filesystem::path& program) {
    return program.parent_path().parent_path() / "share" / "pillars";
}

std::filesystem::path dataDirectory() {
    std::vector<char> script(4096, '\0');
    int length = nodeScriptPath(script.data(), static_cast<int>(script.size()));
    if (length <= 0 || length >= static_cast<int>(script.size())) {
        return "/share/pillars";
    }
    return dataDirectoryFor(std::string(script.data(), static_cast<std::size_t>(length)));
}

}  // namespace pillars
