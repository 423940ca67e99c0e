#include "scenes/SwiftRunScene.h"

#include "scenes/PlayScene.h"

namespace pillars {

void buildSwiftRunScene(Engine& engine) {
    PlaySettings settings;
    settings.backgrounds = {"background-night"};
    settings.walkSpeed = 10.0f;
    settings.cameraSpeed = 14.0f;
    buildRunScene(engine, settings);
}

}  // namespace pillars
