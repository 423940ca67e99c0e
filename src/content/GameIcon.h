#pragma once

#include "render/PixelImage.h"

namespace pillars::art {

// The game's icon for the desktop, `size` pixels square: the hero on top of
// a pillar against the dusk sky, on a tile with rounded corners, painted by
// the same painters as the game's own pictures. Outside the tile it is
// transparent.
PixelImage gameIcon(int size);

}  // namespace pillars::art
