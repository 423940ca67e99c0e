#include "scenes/BuildList.h"

#include "platform/SceneRegistry.h"
#include "scenes/PlayScene.h"

namespace pillars {

void addGameScenes(SceneRegistry& registry) { registry.add("play", 1, buildPlayScene); }

}  // namespace pillars
