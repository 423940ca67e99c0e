#include "app/WindowLinkOpener.h"

#include "sdl/SdlUrl.h"

namespace pillars {

std::unique_ptr<LinkOpener> makeWindowLinkOpener() {
    return std::make_unique<DesktopLinkOpener>(openUrlWithSdl);
}

}  // namespace pillars
