#pragma once

#include <filesystem>

namespace pillars {

// A fresh folder under the system's temporary one, removed with everything
// in it when the benchmark is done.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace pillars
