#pragma once

#include <vector>

#include "core/Bounds.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace pillars {

class AdSimulation;

// Shows the simulated ad networks in a window: banners and rectangles at
// their anchors as clearly marked test ads, a full-screen interstitial with
// a close control, a video with its countdown and a skip control (a
// confirming or back key or pad button closes or skips too). It lives
// across scene loads and draws on top of the game.
class AdOverlay : public ComponentBase<AdOverlay> {
public:
    AdOverlay() = default;
    explicit AdOverlay(AdSimulation* ads) : ads_(ads) {}

    void awake() override;
    void update() override;

    // Where a view of this size sits for this anchor, in screen space of a
    // 9:16 screen (the standard sizes are for a 360-point-wide phone).
    static Bounds viewRect(bool mediumRectangle, int anchor);
    // The corner control that closes an interstitial or skips a video.
    static Bounds closeRect();

private:
    GameObject& element(const char* name);

    AdSimulation* ads_ = nullptr;
    std::vector<ObjectRef> views_;
    ObjectRef cover_;
    ObjectRef coverText_;
    ObjectRef close_;
    bool dismissArmed_ = false;
};

}  // namespace pillars
