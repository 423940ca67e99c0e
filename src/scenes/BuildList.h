#pragma once

namespace pillars {

class SceneRegistry;

// Every scene of the game, at its build position; the game starts at 0.
//   0 "mainmenu"     the main menu
//   1 "play"         the run
//   2 "tutorial"     the first-time tutorial
//   3 "play-swift"   the run at night with a faster hero
//   4 "classic"      the classic run
//   5 "play-narrow"  the run at dawn on narrower pillars
// The main menu's mode buttons lead to 1 to 5.
void addGameScenes(SceneRegistry& registry);

}  // namespace pillars
