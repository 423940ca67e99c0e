#pragma once

#include <filesystem>

namespace pillars {

// Where the files the game ships with (the default remote configuration)
// are: PREFIX/share/pillars for a program at PREFIX/bin/pillars. The build
// tree is laid out the same way (build/src/pillars finds build/share/pillars,
// which the build fills), so a built, installed or moved program finds its
// files beside itself and never through the folder it was built from.
std::filesystem::path dataDirectoryFor(const std::filesystem::path& program);

// The same for the running program (/proc/self/exe).
std::filesystem::path dataDirectory();

}  // namespace pillars
