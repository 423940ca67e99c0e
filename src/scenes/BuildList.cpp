#include "scenes/BuildList.h"

#include "platform/SceneRegistry.h"
#include "scenes/ClassicScene.h"
#include "scenes/PlayScene.h"

namespace pillars {

void addGameScenes(SceneRegistry& registry) {
    registry.add("play", 1, buildPlayScene);
    registry.add("classic", 4, buildClassicScene);
}

}  // namespace pillars
