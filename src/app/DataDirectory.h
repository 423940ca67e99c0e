#pragma once

#include <filesystem>

namespace pillars {

// Where the files the game ships with (the default remote configuration)
// are: at the path from the program's folder to them as installed
// (cmake/InstallDirs.cmake: ../share/pillars for a program at
// PREFIX/bin/pillars, ../share/games/pillars for the package's
// /usr/games/pillars), or at that path itself when it is absolute. The build
// tree is laid out the same way (build/src/pillars finds build/share/pillars,
// which the build fills), so a built, installed or moved program finds its
// files beside itself and never through the folder it was built from.
inline std::filesystem::path dataDirectoryFor(const std::filesystem::path& program,
                                              const std::filesystem::path& fromProgramFolder) {
    if (fromProgramFolder.is_absolute()) {
        return fromProgramFolder;
    }
    return (program.parent_path() / fromProgramFolder).lexically_normal();
}

// The same with the path this build installs by.
std::filesystem::path dataDirectoryFor(const std::filesystem::path& program);

// The same for the running program (/proc/self/exe).
std::filesystem::path dataDirectory();

}  // namespace pillars
