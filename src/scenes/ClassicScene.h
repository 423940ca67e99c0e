#pragma once

namespace pillars {

class Engine;

// The classic run: the classic stick and hero on the run manager's pillars,
// the camera, the scenery, the score and fail panels, and a small walker in
// the first gap that opens a gate when it gets there.
void buildClassicScene(Engine& engine);

}  // namespace pillars
