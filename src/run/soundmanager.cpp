#include "run/soundmanager.h"

#include "platform/SoundSource.h"

namespace pillars {

void soundmanager::playerdrop() { playerfall->play(); }

}  // namespace pillars
