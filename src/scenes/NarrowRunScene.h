#pragma once

namespace pillars {

class Engine;

// The run at dawn on narrower pillars: a fifth less wide, the first one too.
void buildNarrowRunScene(Engine& engine);

}  // namespace pillars
