#pragma once

#include "prefs/Prefs.h"

namespace pillars {

// Whether the player wants sound. A player who never touched the switch
// hears the game: a missing "sound" reads as 1. The menu's switch and the
// run's master volume both follow this one reading.
inline bool soundIsOn(const Prefs& prefs) { return prefs.readInt(keys::sound, 1) == 1; }

}  // namespace pillars
