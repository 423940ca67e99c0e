#include "core/ProcessMemory.h"

#include <fstream>

#include <unistd.h>

namespace pillars {

std::optional<std::uint64_t> residentBytes() {
    // statm gives sizes in pages: total, then resident.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t total = 0;
    std::uint64_t resident = 0;
    if (!(statm >> total >> resident)) {
        return std::nullopt;
    }
    long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) {
        return std::nullopt;
    }
    return resident * static_cast<std::uint64_t>(page);
}

}  // namespace pillars
