#pragma once

namespace pillars {

class Engine;

// The main menu, where the game starts: play, the modes, the store with the
// wallet, the heroes and the sticks, the sound switch, a video for bones,
// the daily rewards, our other games and the way out.
void buildMainMenuScene(Engine& engine);

}  // namespace pillars
