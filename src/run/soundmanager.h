#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace pillars {

class SoundSource;

// Plays the hero's drop sound when the scene asks for it.
class soundmanager : public ComponentBase<soundmanager> {
public:
    Ref<SoundSource> playerfall;

    void playerdrop();
};

}  // namespace pillars
