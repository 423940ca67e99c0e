#pragma once

#include "core/Vec.h"
#include "engine/Component.h"

namespace pillars {

// An orthographic camera looking along +z at the screen plane. Its object's
// position is the centre of the view; `orthographicSize` is half the height
// of the view in world units, and the width follows the aspect ratio.
class Camera : public ComponentBase<Camera> {
public:
    Camera() = default;
    Camera(float orthographicSize, float aspect) : orthographicSize_(orthographicSize), aspect_(aspect) {}

    float orthographicSize() const { return orthographicSize_; }
    void setOrthographicSize(float size) { orthographicSize_ = size; }
    // Width over height of the view.
    float aspect() const { return aspect_; }
    void setAspect(float aspect) { aspect_ = aspect; }

    void awake() override;
    void onDestroy() override;

    // (0, 0) is the bottom left of the view and (1, 1) the top right; z is
    // the distance in front of the camera.
    Vec3 worldToViewportPoint(Vec3 world) const;
    Vec3 viewportToWorldPoint(Vec3 viewport) const;

private:
    float orthographicSize_ = 5.0f;
    float aspect_ = 9.0f / 16.0f;
};

}  // namespace pillars
