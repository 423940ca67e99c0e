#pragma once

#include <optional>
#include <string>

namespace pillars {

// Opens a link with the desktop's own opener through SDL_OpenURL (on this
// desktop SDL starts xdg-open, detached, with the link as its one argument;
// no shell reads it). Nothing when it was handed on, else SDL's error. The
// caller checks what may be opened (services/LinkOpener).
std::optional<std::string> openUrlWithSdl(const std::string& url);

}  // namespace pillars
