#include "scenes/BuildList.h"

#include "engine/SceneRegistry.h"
#include "scenes/ClassicScene.h"
#include "scenes/MainMenuScene.h"
#include "scenes/NarrowRunScene.h"
#include "scenes/PlayScene.h"
#include "scenes/SwiftRunScene.h"
#include "scenes/TutorialScene.h"

namespace pillars {

// The menu's play button counts on the run at 1 and the tutorial at 2, and
// its mode buttons on 1 to 5: keep every one of those a scene to play.
void addGameScenes(SceneRegistry& registry) {
    registry.add("mainmenu", 0, buildMainMenuScene);
    registry.add("play", 1, buildPlayScene);
    registry.add("tutorial", 2, buildTutorialScene);
    registry.add("play-swift", 3, buildSwiftRunScene);
    registry.add("classic", 4, buildClassicScene);
    registry.add("play-narrow", 5, buildNarrowRunScene);
}

}  // namespace pillars
