#include "run/soundmanager.h"

#include "engine/SoundSource.h"
#include "run/NEWPLAYER.h"

namespace pillars {

void soundmanager::update() {
    // A fall is heard once, however many frames the hero takes to drop out.
    NEWPLAYER* watched = hero.get();
    if (watched != nullptr && watched->isfaling && !heardFall_) {
        heardFall_ = true;
        playerdrop();
    }
}

void soundmanager::playerdrop() { playerfall->play(); }

}  // namespace pillars
