#pragma once

#include "engine/Component.h"

namespace pillars {

// The game's ears: while it is switched off, nothing is heard.
class SoundListener : public ComponentBase<SoundListener> {
public:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace pillars
