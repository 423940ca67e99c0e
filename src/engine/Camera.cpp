#include "engine/Camera.h"

#include "engine/Engine.h"
#include "engine/Transform.h"

namespace pillars {

void Camera::awake() { engine().addCamera(*this); }

void Camera::onDestroy() { engine().removeCamera(*this); }

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    Vec3 local = transform().rotation().inverse() * (world - transform().position());
    float halfHeight = orthographicSize_;
    float halfWidth = orthographicSize_ * aspect_;
    float vx = halfWidth == 0.0f ? 0.5f : 0.5f + local.x / (2.0f * halfWidth);
    float vy = halfHeight == 0.0f ? 0.5f : 0.5f + local.y / (2.0f * halfHeight);
    return {vx, vy, local.z};
}

Vec3 Camera::viewportToWorldPoint(Vec3 viewport) const {
    float halfHeight = orthographicSize_;
    float halfWidth = orthographicSize_ * aspect_;
    Vec3 local{(viewport.x - 0.5f) * 2.0f * halfWidth, (viewport.y - 0.5f) * 2.0f * halfHeight, viewport.z};
    return transform().position() + transform().rotation() * local;
}

}  // namespace pillars
