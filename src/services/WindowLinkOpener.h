#pragma once

#include <memory>

#include "services/LinkOpener.h"

namespace pillars {

// The link opener of a game in a window: the desktop's opener, or, in the
// browser (services/web/WindowLinkOpener.cpp), a new tab of the page's own.
std::unique_ptr<LinkOpener> makeWindowLinkOpener();

}  // namespace pillars
