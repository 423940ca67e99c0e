#pragma once

namespace pillars {

class Engine;

// The first-time tutorial: the run with one tutorial stick in place of the
// run's, a next pillar that a full-grown stick just reaches, a help picture
// and text, a home button, and a start button offered at the end.
void buildTutorialScene(Engine& engine);

}  // namespace pillars
