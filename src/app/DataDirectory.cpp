#include "app/DataDirectory.h"

#include <system_error>

#ifndef PILLARS_DATA_FROM_BIN
#error "PILLARS_DATA_FROM_BIN: the path from the program's folder to its files (cmake/InstallDirs.cmake)"
#endif

namespace pillars {

std::filesystem::path dataDirectoryFor(const std::filesystem::path& program) {
    return dataDirectoryFor(program, PILLARS_DATA_FROM_BIN);
}

std::filesystem::path dataDirectory() {
    std::error_code ec;
    // The link names the program itself, wherever it was started from and
    // through whichever symbolic link.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) {
        return dataDirectoryFor("pillars");
    }
    return dataDirectoryFor(program);
}

}  // namespace pillars
