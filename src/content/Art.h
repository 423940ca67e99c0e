#pragma once

#include <functional>
#include <string>
#include <vector>

#include "render/Canvas.h"
#include "render/PixelImage.h"
#include "render/TextureStyle.h"

namespace pillars {

// One picture of the game and how to paint it. Painting touches nothing
// shared, so jobs may run on any thread.
struct ArtJob {
    std::string name;
    TextureStyle style;
    std::function<PixelImage()> paint;
    // Set for the largest pictures, `rows` high: paints those rows alone,
    // the same pixels as `paint` gives them, so that bands of one picture
    // can be painted on several threads.
    std::function<PixelImage(RowBand)> paintRows;
    int rows = 0;
};

// Every picture the game shows, sized for a game area `areaHeight` pixels
// high (the world is 16 units high in it):
//   world: pillar, perfectpoint, hero, hero-1, hero-2, hero-3, stick, bone,
//          foreground, ground (the same, flat);
//   backdrops: background-dusk, background-night, background-dawn;
//   interface: panel, plain, button, button-done, icon-pause, icon-restart, icon-home,
//          icon-sound-on, icon-sound-off, icon-video, icon-store,
//          perfect-popup.
// The painters live by subject in content/WorldArt, HeroArt, BackdropArt and
// InterfaceArt.
std::vector<ArtJob> gameArt(float areaHeight);

struct PaintedArt {
    std::string name;
    TextureStyle style;
    PixelImage image;
};

// Runs the jobs on up to `threads` threads; the results keep the jobs' order.
std::vector<PaintedArt> paintArt(const std::vector<ArtJob>& jobs, unsigned threads);

}  // namespace pillars
