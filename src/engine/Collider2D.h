#pragma once

#include <cstdint>

#include "core/Vec.h"
#include "engine/Component.h"

namespace pillars {

class GameObject;

// How a collider's body moves. Both kinds follow their object's transform;
// the game moves objects, never the physics.
//  - Static: for things that stand still or are placed by code (pillars,
//    bones). Two static bodies never report touching each other.
//  - Moving: for things that move every frame (the hero). A moving body
//    reports touching static and moving ones alike.
enum class BodyType { Static, Moving };

struct ColliderDef {
    // Box size in world units at scale 1, centred on the object plus offset.
    Vec2 size{1, 1};
    Vec2 offset{};
    // A trigger area reports entering and leaving; a solid body reports
    // contact. Neither pushes anything.
    bool isTrigger = false;
    BodyType body = BodyType::Static;
};

class Collider2D : public ComponentBase<Collider2D> {
public:
    Collider2D() = default;
    explicit Collider2D(const ColliderDef& def) : def_(def) {}

    const ColliderDef& def() const { return def_; }
    Vec2 size() const { return def_.size; }
    void setSize(Vec2 size) {
        def_.size = size;
        ++shapeVersion_;
    }
    Vec2 offset() const { return def_.offset; }
    void setOffset(Vec2 offset) {
        def_.offset = offset;
        ++shapeVersion_;
    }
    bool isTrigger() const { return def_.isTrigger; }
    void setTrigger(bool trigger) {
        def_.isTrigger = trigger;
        ++shapeVersion_;
    }
    BodyType bodyType() const { return def_.body; }
    // Moves on with every set of the size, the offset or the trigger flag,
    // so that the physics can tell a box that may have changed.
    std::uint32_t shapeVersion() const { return shapeVersion_; }

    void awake() override;
    void onDestroy() override;

private:
    ColliderDef def_;
    std::uint32_t shapeVersion_ = 0;
};

// What a solid contact reports to each side.
struct Collision2D {
    Collider2D* collider = nullptr;  // this side's collider
    Collider2D* other = nullptr;     // the collider touched
    GameObject& otherObject() const;
};

}  // namespace pillars
