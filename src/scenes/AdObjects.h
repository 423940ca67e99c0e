#pragma once

namespace pillars {

class Engine;

// The ad manager (with the game's sound listener) and the switchboard. Every
// scene the game can start in carries them, so that a game started anywhere
// has its ads; the first ones live on across loads and later copies remove
// themselves.
void addAdObjects(Engine& engine);

}  // namespace pillars
