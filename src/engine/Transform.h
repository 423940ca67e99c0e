#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/FloatBits.h"
#include "core/Quat.h"
#include "core/Vec.h"

namespace pillars {

class GameObject;

// Where an object is: local position, rotation and scale relative to its
// parent. World values are composed through the parent chain once per change
// and kept: a change of a transform's own values (or of its parent) marks it
// and everything under it stale, and each is worked out again when next
// asked for, from its parent's kept values.
// World scale is the component-wise product of the local scales (exact while
// parents are not rotated, as in the game's scenes).
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vec3 position() const { return world().position; }
    // Inline for an object with no parent, as are most of those moved every
    // frame (and most of those put back where they stand).
    void setPosition(Vec3 world) {
        if (parent_ == nullptr) {
            replaceLocal(localPosition_, world);
        } else {
            setPositionUnderParent(world);
        }
    }
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 local);

    Quat rotation() const { return world().rotation; }
    void setRotation(Quat world);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat local);
    // World rotation from angles in degrees.
    void setEulerAngles(Vec3 degrees) { setRotation(Quat::fromEuler(degrees)); }
    Vec3 eulerAngles() const { return rotation().euler(); }

    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 scale);
    Vec3 lossyScale() const { return world().scale; }

    // The local x and y axes in the world.
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }

    Vec3 transformPoint(Vec3 local) const;
    // transformPoint for each of `count` points, the world values fetched
    // once: a sprite's corners are worked out together.
    void transformPoints(const Vec3* local, Vec3* world, std::size_t count) const;
    Vec3 inverseTransformPoint(Vec3 world) const;

    // Moves on each time the world position, rotation and scale are worked
    // out again: after this transform's own values were set to different
    // bits, or it or anything above it was reparented or so changed. Equal
    // counts mean bit-identical world values, so a follower (a physics
    // body, a kept box) can skip its work while the count stands.
    std::uint64_t worldVersion() const { return world().version; }

    Transform* parent() const { return parent_; }
    // With keepWorld the object stays where it is in the world and its local
    // values are worked out again; otherwise the local values are kept.
    void setParent(Transform* newParent, bool keepWorld = true);
    bool isChildOf(const Transform& other) const;

    std::size_t childCount() const { return children_.size(); }
    Transform* child(std::size_t index) const;
    // A direct child by exact name; "a/b" walks down the path.
    Transform* find(std::string_view path) const;
    const std::vector<Transform*>& children() const { return children_; }

private:
    friend class Engine;

    struct World {
        Vec3 position{};
        Quat rotation{};
        Vec3 scale{1, 1, 1};
        // Counts the times these were worked out.
        std::uint64_t version = 0;
    };

    // The world values, worked out again first if they are stale.
    const World& world() const {
        if (worldStale_) {
            rebuildWorld();
        }
        return world_;
    }
    void rebuildWorld() const;
    // A stale transform's children are all stale already, so the walk stops
    // there: moving the same object again and again costs one test.
    void markStale();
    // Sets a local value; other bits than before make it and its children
    // stale. Same bits, same world: a value set again as it was is no change,
    // while one that differs in any bit (-0 for 0, another NaN) is, since
    // what is worked out from it may differ.
    template <class T>
    void replaceLocal(T& field, const T& value) {
        if (!sameBits(field, value)) {
            field = value;
            markStale();
        }
    }
    void setPositionUnderParent(Vec3 world);
    void attachTo(Transform& parent);
    void detachFromParent();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    mutable World world_;
    mutable bool worldStale_ = true;
};

}  // namespace pillars
