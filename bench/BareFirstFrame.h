#pragma once

#include <string>
#include <vector>

#include "content/Art.h"
#include "sdl/SdlRenderer.h"

namespace pillars {

// The game's window size, in pixels.
inline constexpr int kBareWidth = 540;
inline constexpr int kBareHeight = 960;

// The floor of the game's start: SDL opening a window of the same size,
// uploading the game's pictures as textures (painted beforehand: the
// painting is ours), reading the window's first events, drawing each
// picture once at its own size, blended, then making and drawing the texts
// of the game's first frame with SDL_ttf alone, as the game's text painter
// makes them, in the one picture shown, and closing. A window that only
// clears skips the texture upload and the software renderer's first
// textured draw, which every window that shows a picture pays; one without
// the texts skips FreeType's work, which is no more ours than the upload
// is. False, with SDL's message in `problem`, when it could not.
bool bareWindowFirstFrame(const std::vector<PaintedArt>& art, const std::vector<TextRequest>& texts,
                          const std::string& fontFile, std::string& problem);

}  // namespace pillars
