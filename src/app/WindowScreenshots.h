#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "storage/PreferencePath.h"

namespace pillars {

struct PixelImage;

// Where F12's screenshots go, in the order they are tried: the folder
// $PILLARS_SCREENSHOT_DIR names; the user's pictures folder, as
// $XDG_PICTURES_DIR or the XDG_PICTURES_DIR line of user-dirs.dirs (in
// $XDG_CONFIG_HOME, else ~/.config) names it; ~/Pictures; the game's data
// folder. Only absolute paths count, and a pictures folder that is the home
// folder itself (the user's way of switching it off) is passed over.
std::vector<std::filesystem::path> screenshotFolders(const EnvironmentLookup& lookup);

// The value of XDG_PICTURES_DIR in the text of a user-dirs.dirs file
// ("$HOME/Pictures" or an absolute path, in double quotes), with $HOME
// replaced; empty when the file names none.
std::optional<std::filesystem::path> picturesDirIn(const std::string& userDirs,
                                                   const std::filesystem::path& home);

struct SavedShot {
    std::optional<std::filesystem::path> path;  // where it was written
    std::string problem;                        // why not, when it was not
};

// Writes `image` as PNG into the first of `folders` that takes it (made if
// missing), as pillars-YYYYMMDD-HHMMSS.png in local time, or with -2, -3
// ... after it where that name is taken: a name is claimed before anything
// is written, so two games never write one file.
SavedShot saveScreenshot(const PixelImage& image, const std::vector<std::filesystem::path>& folders,
                         std::chrono::system_clock::time_point when);

}  // namespace pillars
