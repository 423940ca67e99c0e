#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

namespace pillars {

class NEWPLAYER;
class SoundSource;

// Plays the hero's drop sound: on request, and by itself once when the hero
// it watches starts to fall (a crash into a pillar, or the end of the run).
class soundmanager : public ComponentBase<soundmanager> {
public:
    Ref<SoundSource> playerfall;
    // The hero whose fall is heard; none: only requests play the sound.
    Ref<NEWPLAYER> hero;

    void update() override;

    void playerdrop();

private:
    bool heardFall_ = false;
};

}  // namespace pillars
