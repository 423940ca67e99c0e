#pragma once

#include "render/Canvas.h"
#include "render/PixelImage.h"

// The pictures of the interface, sized for a game area `areaHeight` pixels
// high.
namespace pillars::art {

// Interface pictures are designed for a 960-pixel-high area: the pixels of
// one design unit.
float uiScale(float areaHeight);

// The frame of every panel, 160 units square; its corners keep their shape.
PixelImage panel(float areaHeight);
PixelImage coinIcon(float areaHeight);
PixelImage diamondIcon(float areaHeight);
PixelImage notificationDot(float areaHeight);
PixelImage helpHold(float areaHeight);
PixelImage adTest(float areaHeight);
// A small white square, for plain coloured quads.
PixelImage plain();
// The wide text button, 260 x 100 units.
PixelImage button(float areaHeight);
// The same button in green with a tick at its left end: a thing done (a
// daily reward claimed).
PixelImage doneButton(float areaHeight);

// The symbols of the icon buttons.
enum class Glyph { Pause, Restart, Home, SoundOn, SoundOff, Video, Store };

// A square raised tile, 112 units, with a white symbol in its left part, so
// that a wider button keeps the symbol and stretches to the right.
PixelImage iconButton(float areaHeight, Glyph glyph, Color face, Color faceDark, Color lip);

// The ribbon that pops up on a perfect landing.
PixelImage perfectPopup(float areaHeight);

}  // namespace pillars::art
