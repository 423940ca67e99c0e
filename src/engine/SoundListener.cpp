#include "engine/SoundListener.h"

#include "engine/Engine.h"

namespace pillars {

void SoundListener::onEnable() { engine().audio().setListening(true); }

// A listener going away while another one is still switched on (a copy made
// by a scene load and destroyed at once, say) must not make the game deaf.
void SoundListener::onDisable() {
    for (GameObject* o : engine().objects()) {
        auto* other = o->isTemplate() || o->isDestroying() ? nullptr : o->getComponent<SoundListener>();
        if (other != nullptr && other != this && other->isActiveAndEnabled()) {
            return;
        }
    }
    engine().audio().setListening(false);
}

}  // namespace pillars
