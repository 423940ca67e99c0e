#include "services/WindowLinkOpener.h"

namespace pillars {

std::unique_ptr<LinkOpener> makeWindowLinkOpener() { return std::make_unique<DesktopLinkOpener>(); }

}  // namespace pillars
