#pragma once

#include "render/PixelImage.h"

namespace pillars::art {

// The hero's looks, in the store's order: "hero", "hero-1", "hero-2", "hero-3".
enum class HeroLook { Ninja, Knight, Fox, Robot };

// The hero in a 0.6 x 0.8 unit box, feet at the bottom, facing right;
// `ppu` is the pixels of one world unit.
PixelImage hero(float ppu, HeroLook look);

}  // namespace pillars::art
