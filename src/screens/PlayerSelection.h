#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace pillars {

// Shows the hero the player chose ("Player") and hides the others.
class PlayerSelection : public ComponentBase<PlayerSelection> {
public:
    // One object per hero, in the order of the hero buttons' indices.
    std::vector<ObjectRef> Player;

    void start() override;

    // Also called by the hero buttons, so that a choice shows at once.
    void ShowChosen();
};

}  // namespace pillars
