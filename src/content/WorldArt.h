#pragma once

#include "render/Canvas.h"
#include "render/PixelImage.h"

// The pictures of the world the hero walks in, sized by `ppu`, the pixels of
// one world unit.
namespace pillars::art {

PixelImage pillar(float ppu);
// The red mark in the middle of a pillar's top.
PixelImage perfectPoint(float ppu);
// The plain wooden stick.
PixelImage stick(float ppu);
// The sticks of the store: the same bar in other materials, each a light
// face, a darker edge and a shine.
PixelImage stickOf(float ppu, Color edge, Color face, Color faceDark, Color shine);
PixelImage bone(float ppu);
// The ground strip, seamless across. With `waves` at 0 its line is flat, for
// walkers who keep to one height.
PixelImage foreground(float ppu, float waves = 1.0f);

}  // namespace pillars::art
