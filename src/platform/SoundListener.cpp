#include "platform/SoundListener.h"

#include "platform/Engine.h"

namespace pillars {

void SoundListener::onEnable() { engine().audio().setListening(true); }

void SoundListener::onDisable() { engine().audio().setListening(false); }

}  // namespace pillars
