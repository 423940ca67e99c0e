#include "scenes/NarrowRunScene.h"

#include "scenes/PlayScene.h"

namespace pillars {

void buildNarrowRunScene(Engine& engine) {
    PlaySettings settings;
    settings.backgrounds = {"background-dawn"};
    // The hero stops 0.4 inside a pillar's right edge: at 0.8 the narrowest
    // pillar (0.4 wide) still has it standing at its left edge.
    settings.pillarWidth = 0.8f;
    settings.nextPillarWidth = 0.8f;
    buildRunScene(engine, settings);
}

}  // namespace pillars
