#pragma once

namespace pillars {

// How a picture is stretched into an interface rectangle.
struct TextureStyle {
    // Edges in texture pixels that keep their shape: with only `left` and
    // `right` set, the caps scale with the height and the middle stretches
    // across; with `top` and `bottom` too, the corners keep the art's scale
    // and the sides and centre stretch (a panel).
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    // Drawn as large as fits, centred, keeping its proportions.
    bool keepAspect = false;
};

}  // namespace pillars
