#include "app/DataDirectory.h"

#include <system_error>

namespace pillars {

std::filesystem::path dataDirectoryFor(const std::filesystem::path& program) {
    return program.parent_path().parent_path() / "share" / "pillars";
}

std::filesystem::path dataDirectory() {
    std::error_code ec;
    // The link names the program itself, wherever it was started from and
    // through whichever symbolic link.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) {
        return "share/pillars";
    }
    return dataDirectoryFor(program);
}

}  // namespace pillars
