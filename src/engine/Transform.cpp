#include "engine/Transform.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace pillars {
namespace {

// A zero scale has no inverse; the local value then keeps the world value so
// that nothing becomes infinite or NaN.
float divideScale(float world, float parent) { return parent == 0.0f ? world : world / parent; }

Vec3 divideScale(Vec3 world, Vec3 parent) {
    return {divideScale(world.x, parent.x), divideScale(world.y, parent.y), divideScale(world.z, parent.z)};
}

}  // namespace

Vec3 Transform::position() const {
    return parent_ == nullptr ? localPosition_ : parent_->transformPoint(localPosition_);
}

void Transform::setPosition(Vec3 world) {
    localPosition_ = parent_ == nullptr ? world : parent_->inverseTransformPoint(world);
}

Quat Transform::rotation() const {
    return parent_ == nullptr ? localRotation_ : parent_->rotation() * localRotation_;
}

void Transform::setRotation(Quat world) {
    world = world.normalized();
    localRotation_ = parent_ == nullptr ? world : (parent_->rotation().inverse() * world).normalized();
}

Vec3 Transform::lossyScale() const {
    return parent_ == nullptr ? localScale_ : scaled(parent_->lossyScale(), localScale_);
}

Vec3 Transform::transformPoint(Vec3 local) const {
    return position() + rotation() * scaled(lossyScale(), local);
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 unrotated = rotation().inverse() * (world - position());
    Vec3 s = lossyScale();
    return {divideScale(unrotated.x, s.x), divideScale(unrotated.y, s.y), divideScale(unrotated.z, s.z)};
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* p = parent_; p != nullptr; p = p->parent_) {
        if (p == &other) {
            return true;
        }
    }
    return false;
}

void Transform::setParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_ || newParent == this || (newParent != nullptr && newParent->isChildOf(*this))) {
        return;
    }
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    detachFromParent();
    parent_ = newParent;
    if (parent_ != nullptr) {
        parent_->children_.push_back(this);
    }
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
        localScale_ = parent_ == nullptr ? worldScale : divideScale(worldScale, parent_->lossyScale());
    }
    // Under an inactive parent the object stops being active, and the reverse.
    owner_->engine().hierarchyChanged(*owner_);
}

void Transform::detachFromParent() {
    if (parent_ != nullptr) {
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    }
}

Transform* Transform::child(std::size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

Transform* Transform::find(std::string_view path) const {
    if (path.empty()) {
        return nullptr;
    }
    const Transform* at = this;
    while (!path.empty() && at != nullptr) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : at->children_) {
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

}  // namespace pillars
