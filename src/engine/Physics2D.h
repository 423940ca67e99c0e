#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Vec.h"
#include "engine/ObjectRef.h"
#include "engine/Physics2DDef.h"

class b2World;
class b2Body;
class b2Fixture;

namespace pillars {

class Collider2D;
class Component;
class Engine;
struct Box2DCall;
struct Box2DCallLog;
struct Physics2DInternals;

struct RaycastHit2D {
    ObjectRef object;
    Collider2D* collider = nullptr;
    std::string tag;
    Vec2 point{};
    Vec2 normal{};
    // Along the ray from its origin, in world units.
    float distance = 0.0f;
};

// 2D physics on Box2D, used for touching and ray casts only: bodies follow
// their objects' transforms, and contacts are never solved (nothing gets
// pushed). Contact and trigger reports are gathered during the step and
// delivered after it, since the world must not change inside Box2D's
// callbacks. Reports go to every component of both objects (while the object
// is active), in the order Box2D found the contacts.
class Physics2D {
public:
    explicit Physics2D(Engine& engine, const Physics2DDef& def = {});
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    void add(Collider2D& collider);
    void remove(Collider2D& collider);

    // Moves the bodies to their transforms, steps, and delivers the reports.
    void step(float dt);

    // Every collider the ray meets, nearest first (Box2D reports them in no
    // defined order, so they are sorted by distance; equal distances keep
    // the order of the colliders' creation). A collider that contains the
    // origin is met at distance 0. The direction need not be unit length;
    // the default distance is unlimited.
    std::vector<RaycastHit2D> raycastAll(Vec2 origin, Vec2 direction,
                                         float maxDistance = std::numeric_limits<float>::infinity(),
                                         bool hitTriggers = true);
    // The same into a list the caller keeps (emptied first), so that a ray
    // cast every frame reuses its memory.
    void raycastAllInto(std::vector<RaycastHit2D>& hits, Vec2 origin, Vec2 direction,
                        float maxDistance = std::numeric_limits<float>::infinity(), bool hitTriggers = true);
    std::optional<RaycastHit2D> raycast(Vec2 origin, Vec2 direction,
                                        float maxDistance = std::numeric_limits<float>::infinity(),
                                        bool hitTriggers = true);

    std::size_t bodyCount() const;
    // Where Box2D holds a collider's body: its origin, and its angle in
    // radians; nothing for a collider that has no body. `order` is the
    // body's number in a call log: the order the physics made it in.
    struct BodyPlace {
        Vec2 position{};
        float angle = 0.0f;
        std::uint64_t order = 0;
    };
    std::optional<BodyPlace> bodyPlace(const Collider2D& collider) const;

    // What the physics leaves out of Box2D's work, as it was made.
    const Physics2DDef& def() const { return def_; }
    // The pairs of colliders touching as of the last step, in Box2D's order.
    std::vector<std::pair<Collider2D*, Collider2D*>> touchingPairs() const;
    // Frames whose step was skipped as idle, since the world was made.
    std::uint64_t idleStepsSkipped() const { return idleSkipped_; }

private:
    // The Box2D world and the call log, for tests and benchmarks
    // (engine/Physics2DInternal.h).
    friend struct Physics2DInternals;
    struct Entry;
    struct Listener;
    struct RayReport;
    struct Event {
        ObjectRef a;
        Collider2D* colliderA;
        ObjectRef b;
        Collider2D* colliderB;
        bool trigger;
        bool begin;
    };

    void note(const Box2DCall& call);
    void sync();
    bool standsAsPlaced(const Entry& e) const;
    void syncEntry(Entry& e);
    void deliver();
    void wakeStirred();
    void castThroughTree(Vec2 origin, Vec2 dir, float reach, float originScale);
    void castPastEachBox(Vec2 origin, Vec2 dir, float reach, float originScale);

    Physics2DDef def_;
    Engine& engine_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    // By value, one after another: every frame's placing and ray walk them.
    std::vector<Entry> entries_;
    std::vector<Event> events_;
    std::vector<Component*> told_;
    // A ray cast's working list, kept from cast to cast (no cast runs
    // inside another: Box2D's callbacks call no game code).
    std::vector<RayReport> rayReports_;
    std::uint64_t nextOrder_ = 0;
    // Something in the world changed since the last step.
    bool changed_ = true;
    // The last step had nothing changed since the one before it, with time
    // passing: Box2D has no contact left to find or update, nothing to move.
    bool settled_ = false;
    std::uint64_t idleSkipped_ = 0;
    // Box2D steps taken, so that a body placed since the last one is known
    // to stand where it was put.
    std::uint64_t steps_ = 0;
    Box2DCallLog* callLog_ = nullptr;
};

}  // namespace pillars
