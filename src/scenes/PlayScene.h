#pragma once

namespace pillars {

class Engine;

// The run: two pillars to start from, the hero, the stick, the camera, the
// scenery and the in-run panels.
void buildPlayScene(Engine& engine);

}  // namespace pillars
