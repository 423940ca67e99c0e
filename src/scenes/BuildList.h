#pragma once

namespace pillars {

class SceneRegistry;

// Every scene of the game, at its build position:
//   1 "play"     the run
//   4 "classic"  the classic run
void addGameScenes(SceneRegistry& registry);

}  // namespace pillars
