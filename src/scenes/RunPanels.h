#pragma once

#include "core/Bounds.h"
#include "engine/Engine.h"
#include "engine/TextLabel.h"
#include "screens/playpanel.h"

// The panels the run scenes share, so that pausing, leaving and the end of a
// run look and answer the same whichever run is played.
namespace pillars::kit {

// A panel's backdrop: the world dimmed, then the panel's card. On the panel
// itself, before its texts, so that it lies under them. It takes the
// touches that miss the panel's buttons, so none reaches the run under it.
void panelBackdrop(GameObject& panel, Bounds card);

struct RunScreenPanel {
    playpanel& screen;
    // The in-run panel it was given.
    GameObject& hud;
    GameObject& pauseButton;
    GameObject& exitpanel;
    // The fail panel, shown by the run's end, and its two figures.
    GameObject& failpanel;
    TextLabel& finalScore;
    TextLabel& best;
};

// The run screen panel on `canvas`: the pause button in `hud`, the pause
// panel with its leave question ("exitpanel") and the fail panel with the
// score and the best under their captions ("failpanel"), restart and home.
RunScreenPanel addRunScreenPanel(Engine& e, GameObject& canvas, GameObject& hud);

// The game has lost the player's attention (its window the focus, its tab
// hidden): a run being played is paused as its pause button pauses it.
// True when it was.
bool pauseOnFocusLoss(Engine& e);

}  // namespace pillars::kit
