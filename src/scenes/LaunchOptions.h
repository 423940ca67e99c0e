#pragma once

#include <string>

namespace pillars {

// What the command line says about the scenes' set-up; the app registers one
// with the engine (Engine::setService<LaunchOptions>), and scenes read it.
struct LaunchOptions {
    // The ad network's published test identifiers instead of ours.
    bool adTestMode = false;
    // Where the main menu's link to our other games goes.
    std::string moreGamesUrl = "https://pillars.example/games";
};

}  // namespace pillars
