#pragma once

namespace pillars {

// Whether the game can open a window here. On the desktop: a display is
// named (DISPLAY, WAYLAND_DISPLAY), else the headless demo plays instead. In
// a browser page (app/web/DisplayCheck.cpp) the page's canvas is the
// display; the same program under node has none.
bool hasDisplay();

}  // namespace pillars
