#include "sdl/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace pillars {

FitMargins fitMargins(const DisplayArea& area) {
    const int edge = std::max(16, static_cast<int>(std::lround(0.03 * area.height)));
    return {2 * edge + 32, edge, edge};
}

WindowPlace fitWindow(const DisplayArea& area, float aspect, int smallestHeight) {
    const FitMargins m = fitMargins(area);
    const int roomWidth = area.width - 2 * m.side;
    const int roomHeight = area.height - m.top - m.bottom;
    // The tallest whose width, rounded to a pixel, still fits across.
    auto widthFor = [aspect](int h) {
        return static_cast<int>(std::lround(static_cast<float>(h) * aspect));
    };
    int widest = static_cast<int>(std::floor((static_cast<float>(roomWidth) + 0.5f) / aspect));
    while (widest > 0 && widthFor(widest) > roomWidth) {
        --widest;
    }
    int height = std::max(std::min(roomHeight, widest), smallestHeight);
    const int width = widthFor(height);
    WindowPlace place{area.x + (area.width - width) / 2, area.y + m.top, width, height};
    if (width > roomWidth || height > roomHeight) {
        place.x = std::max(area.x, place.x);
        place.y = area.y;
    }
    return place;
}

WindowPlace clampWindow(const WindowPlace& remembered, const DisplayArea& area) {
    WindowPlace place = remembered;
    if (place.width > area.width || place.height > area.height) {
        // Too large for this display: as large as a fitted window, in the
        // shape it had.
        const FitMargins m = fitMargins(area);
        const int roomWidth = std::max(1, area.width - 2 * m.side);
        const int roomHeight = std::max(1, area.height - m.top - m.bottom);
        const double scale = std::min(static_cast<double>(roomWidth) / place.width,
                                      static_cast<double>(roomHeight) / place.height);
        place.width = std::max(1, static_cast<int>(std::floor(place.width * scale)));
        place.height = std::max(1, static_cast<int>(std::floor(place.height * scale)));
        place.x = area.x + (area.width - place.width) / 2;
        place.y = area.y + m.top;
        return place;
    }
    place.x = std::clamp(place.x, area.x, area.x + area.width - place.width);
    place.y = std::clamp(place.y, area.y, area.y + area.height - place.height);
    return place;
}

std::string placeText(const WindowPlace& place) {
    return std::to_string(place.x) + " " + std::to_string(place.y) + " " + std::to_string(place.width) + " " +
           std::to_string(place.height) + "\n";
}

std::optional<WindowPlace> parsePlace(const std::string& text) {
    std::istringstream in(text);
    WindowPlace place;
    if (!(in >> place.x >> place.y >> place.width >> place.height)) {
        return std::nullopt;
    }
    in >> std::ws;
    if (!in.eof() || place.width < 1 || place.height < 1) {
        return std::nullopt;
    }
    return place;
}

}  // namespace pillars
