#pragma once

#include "render/Canvas.h"
#include "render/PixelImage.h"

namespace pillars::art {

// The three skies behind the run, "background-dusk", "-night" and "-dawn".
// The numbers seed each one's clouds and mountains.
enum class Daytime { Dusk = 0, Night = 1, Dawn = 2 };

// A backdrop as tall as the game area and 9/16 of that wide: a sky, its sun
// or moon and stars, and three ranges of mountains. With `rows`, only
// those rows of it, the same pixels as in the whole: the largest pictures
// are painted in bands on several threads.
PixelImage backdrop(float areaHeight, Daytime when, RowBand rows = {});

}  // namespace pillars::art
