#pragma once

namespace pillars {

class Engine;

// The ad manager (with the game's sound listener), the switchboard, the ad
// identifiers and the remote configuration. Every scene the game can start
// in carries them, so that a game started anywhere has its ads; the ad
// manager, the switchboard and the remote configuration live on across loads
// and later copies remove themselves, while the identifiers belong to their
// scene and copy the remote values on their first frame.
void addAdObjects(Engine& engine);

}  // namespace pillars
