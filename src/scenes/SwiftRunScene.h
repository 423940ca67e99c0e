#pragma once

namespace pillars {

class Engine;

// The run at night, with a hero who runs and a camera that keeps up.
void buildSwiftRunScene(Engine& engine);

}  // namespace pillars
