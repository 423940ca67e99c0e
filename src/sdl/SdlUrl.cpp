#include "sdl/SdlUrl.h"

#include <SDL.h>

namespace pillars {

std::optional<std::string> openUrlWithSdl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        return std::string(SDL_GetError());
    }
    return std::nullopt;
}

}  // namespace pillars
