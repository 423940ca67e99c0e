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

// The same operations in the same order as composing through the parents
// on every question did, on the parent's values kept the same way: the
// floats are bit for bit those of that composition.
void Transform::rebuildWorld() const {
    if (parent_ == nullptr) {
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    } else {
        const World& parent = parent_->world();
        world_.position = parent.position + parent.rotation * scaled(parent.scale, localPosition_);
        world_.rotation = parent.rotation * localRotation_;
        world_.scale = scaled(parent.scale, localScale_);
    }
    ++world_.version;
    worldStale_ = false;
}

void Transform::markStale() {
    if (worldStale_) {
        return;
    }
    worldStale_ = true;
    for (Transform* c : children_) {
        c->markStale();
    }
}

void Transform::setLocalPosition(Vec3 local) { replaceLocal(localPosition_, local); }

void Transform::setLocalRotation(Quat local) { replaceLocal(localRotation_, local.normalized()); }

void Transform::setLocalScale(Vec3 scale) { replaceLocal(localScale_, scale); }

void Transform::setPositionUnderParent(Vec3 world) {
    replaceLocal(localPosition_, parent_->inverseTransformPoint(world));
}

void Transform::setRotation(Quat world) {
    world = world.normalized();
    replaceLocal(localRotation_,
                 parent_ == nullptr ? world : (parent_->rotation().inverse() * world).normalized());
}

Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 out;
    transformPoints(&local, &out, 1);
    return out;
}

void Transform::transformPoints(const Vec3* local, Vec3* out, std::size_t count) const {
    const World& w = world();
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = w.position + w.rotation * scaled(w.scale, local[i]);
    }
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    const World& w = this->world();
    Vec3 unrotated = w.rotation.inverse() * (world - w.position);
    Vec3 s = w.scale;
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
    if (newParent != nullptr) {
        attachTo(*newParent);
    }
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
        setLocalScale(parent_ == nullptr ? worldScale : divideScale(worldScale, parent_->lossyScale()));
    }
    // Under an inactive parent the object stops being active, and the reverse.
    owner_->engine().hierarchyChanged(*owner_);
}

void Transform::attachTo(Transform& parent) {
    parent_ = &parent;
    parent.children_.push_back(this);
    markStale();
}

void Transform::detachFromParent() {
    if (parent_ != nullptr) {
        std::erase(parent_->children_, this);
        parent_ = nullptr;
        markStale();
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
