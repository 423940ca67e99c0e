#include "TempFolder.h"

#include <string>
#include <system_error>

#include <unistd.h>

namespace pillars {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pillars-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempFolder::~TempFolder() {
    if (!path_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

}  // namespace pillars
