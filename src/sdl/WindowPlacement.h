#pragma once

#include <optional>
#include <string>

namespace pillars {

// A window's place on the desktop, in window coordinates: its drawable
// area's top left corner and size, without the window manager's frame.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// What a window may take of a display: its usable area (the desktop less
// panels and docks), in the same coordinates.
using DisplayArea = WindowPlace;

// The room left round a window fitted to a display: on every side a
// margin of 3 % of the area's height (at least 16), and above it as much
// again plus 32 for a title bar.
struct FitMargins {
    int top = 0;
    int side = 0;
    int bottom = 0;
};
FitMargins fitMargins(const DisplayArea& area);

// The largest window of `aspect` (width over height) that fits the area
// within its margins, centred across it and below its top margin. Never
// smaller than `smallest` of height (the window's minimum), even on an
// area too small for it: then it is placed at the area's top left.
WindowPlace fitWindow(const DisplayArea& area, float aspect, int smallestHeight);

// A place remembered from an earlier start, brought back inside the area
// when the display changed: one that fits is moved just far enough to lie
// wholly inside it; one larger than the area is shrunk, in its shape, to
// what a fitted window may take, and placed as one.
WindowPlace clampWindow(const WindowPlace& remembered, const DisplayArea& area);

// One line, "x y width height", and back. Anything else reads as nothing,
// as do sizes below 1.
std::string placeText(const WindowPlace& place);
std::optional<WindowPlace> parsePlace(const std::string& text);

}  // namespace pillars
