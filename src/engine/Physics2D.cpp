#include "engine/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <box2d/box2d.h>

#include "core/FloatBits.h"
#include "core/Guarded.h"
#include "engine/Box2DCalls.h"
#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace pillars {
namespace {

// Boxes thinner than this are widened to it: Box2D cannot hold a box of no
// area, and a stick of zero height must still be a body.
constexpr float kMinHalfExtent = 0.0005f;

Collider2D* colliderOf(b2Fixture* fixture) {
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

// Whether a box whose bounds Box2D keeps as `box` may hold `point` by
// Box2D's own test of a point against a polygon. That test works in the
// body's frame (the point less the body's origin, turned back by the body's
// rounded rotation) while the bounds were worked out the other way round
// (each corner turned and moved out); the roundings of either way stay
// within a few units of float precision of the magnitudes involved, and
// the margin is many times that. `pointScale` is 1 plus the point's
// magnitudes. A bound that is not a number keeps the box in, as Box2D's own
// query would.
[[gnu::always_inline]] inline bool mayHold(const b2AABB& box, Vec2 point, float pointScale) {
    float scale = pointScale + std::abs(box.lowerBound.x) + std::abs(box.lowerBound.y) +
                  std::abs(box.upperBound.x) + std::abs(box.upperBound.y);
    float margin = 64.0f * std::numeric_limits<float>::epsilon() * scale;
    bool clear = point.x < box.lowerBound.x - margin || point.x > box.upperBound.x + margin ||
                 point.y < box.lowerBound.y - margin || point.y > box.upperBound.y + margin;
    return !clear;
}

// The probe around a ray's origin: a box whose bounds meet it may hold the
// origin.
b2AABB originProbe(Vec2 origin) {
    b2AABB probe;
    probe.lowerBound = b2Vec2(origin.x - 1e-4f, origin.y - 1e-4f);
    probe.upperBound = b2Vec2(origin.x + 1e-4f, origin.y + 1e-4f);
    return probe;
}

// A fixture's place in the broad phase. Its box's bounds are the first
// member of the proxy Box2D keeps for it, so the proxy is found from them.
std::int32_t proxyOf(const b2Fixture& fixture) {
    return reinterpret_cast<const b2FixtureProxy*>(&fixture.GetAABB(0))->proxyId;
}

// Gives a fixture's box new half extents and a new centre on its body, with
// its body's mass worked out again, as building it anew would. Its bounds in
// the broad phase follow at the body's next placing.
void reshapeBox(b2Fixture& fixture, Vec2 half, Vec2 center) {
    auto& box = static_cast<b2PolygonShape&>(*fixture.GetShape());
    box.SetAsBox(half.x, half.y, b2Vec2(center.x, center.y), 0.0f);
    box.m_radius = 0.0f;
    fixture.GetBody()->ResetMassData();
}

}  // namespace

struct Physics2D::Entry {
    Collider2D* collider = nullptr;
    b2Body* body = nullptr;
    b2Fixture* fixture = nullptr;
    std::uint64_t order = 0;
    // What the body was last built or moved to.
    Vec2 halfExtents{};
    Vec2 center{};
    bool trigger = false;
    Vec2 position{};
    float angle = 0.0f;
    bool enabled = true;
    // The world rotation the angle below was worked out from: the arc
    // tangent is the dearest part of placing a body, and rotations are rare.
    Quat rotation{};
    float angleOfRotation = 0.0f;
    bool rotationKnown = false;
    // The transform's world count when the body was last placed from it:
    // while it stands, so do the position, the rotation and the scale.
    std::uint64_t placedVersion = 0;
    bool placed = false;
    // The collider's shape count and the number of steps then, and whether
    // the body then stood exactly where it was placed, with its box as
    // built (no NaN anywhere, which would compare unequal every time).
    std::uint32_t placedShape = 0;
    std::uint64_t placedStep = 0;
    bool placedExactly = false;
    bool moving = false;
    // Placed, built, reshaped or enabled since the last step.
    bool stirred = true;
};

// What a ray met, before it is sorted and made a hit: a box that holds the
// origin at distance 0, the others where the ray enters them.
struct Physics2D::RayReport {
    b2Fixture* fixture;
    Vec2 point;
    Vec2 normal;
    float distance;
    std::uint64_t order;
};

// Inline, the test alone: the log is for benchmarks.
inline void Physics2D::note(const Box2DCall& call) {
    if (callLog_ != nullptr) [[unlikely]] {
        callLog_->calls.push_back(call);
    }
}

struct Physics2D::Listener : b2ContactListener {
    explicit Listener(Physics2D& physics) : physics_(physics) {}

    void BeginContact(b2Contact* contact) override { record(contact, true); }
    void EndContact(b2Contact* contact) override { record(contact, false); }
    // Touching is all the game needs: no contact is ever solved.
    void PreSolve(b2Contact* contact, const b2Manifold* /*oldManifold*/) override {
        contact->SetEnabled(false);
    }

    void record(b2Contact* contact, bool begin) {
        Collider2D* a = colliderOf(contact->GetFixtureA());
        Collider2D* b = colliderOf(contact->GetFixtureB());
        if (a == nullptr || b == nullptr) {
            return;
        }
        bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
        physics_.events_.push_back(
            Event{ObjectRef(&a->gameObject()), a, ObjectRef(&b->gameObject()), b, trigger, begin});
    }

    Physics2D& physics_;
};

Physics2D::Physics2D(Engine& engine, const Physics2DDef& def)
    : def_(def),
      engine_(engine),
      world_(std::make_unique<b2World>(b2Vec2(0.0f, 0.0f))),
      listener_(std::make_unique<Listener>(*this)) {
    world_->SetContactListener(listener_.get());
    // Bodies are placed from their transforms every frame (which leaves
    // Box2D no sweep to follow) and contacts are never solved, so the
    // time-of-impact pass has nothing to do; it cost a tenth of a frame.
    world_->SetContinuousPhysics(false);
    // No force is ever applied, so there are none to clear after a step.
    world_->SetAutoClearForces(false);
}

Physics2D::~Physics2D() {
    // Bodies go with the world; drop the reports their removal would make.
    world_->SetContactListener(nullptr);
}

std::size_t Physics2D::bodyCount() const { return entries_.size(); }

void Physics2D::add(Collider2D& collider) {
    for (const Entry& e : entries_) {
        if (e.collider == &collider) {
            return;
        }
    }
    Entry& entry = entries_.emplace_back();
    entry.collider = &collider;
    entry.order = nextOrder_++;
    entry.moving = collider.bodyType() == BodyType::Moving;
    b2BodyDef def;
    // A body that never moves by itself is kinematic rather than static:
    // Box2D touches pairs only where one side is dynamic, alike for both,
    // but it updates a contact whenever one of its bodies is awake and not
    // static, so a kinematic body asleep lets its contacts with a sleeping
    // hero be, and an awake one has them updated (see wakeStirred).
    def.type = entry.moving ? b2_dynamicBody : def_.stillBodiesKinematic ? b2_kinematicBody : b2_staticBody;
    // Nothing ever gives a body speed: no gravity, no force, and every
    // contact switched off before Box2D would solve it. A moving body is
    // placed by its transform and otherwise stays where it is.
    def.gravityScale = 0.0f;
    def.fixedRotation = true;
    def.allowSleep = false;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
    entry.body = world_->CreateBody(&def);
    note({.kind = Box2DCall::Kind::CreateBody,
          .flag = def.type == b2_dynamicBody,
          .body = entry.order,
          .a = def.type == b2_staticBody ? 1.0f : 0.0f});
    changed_ = true;
    syncEntry(entry);
}

void Physics2D::remove(Collider2D& collider) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.collider == &collider; });
    if (it == entries_.end()) {
        return;
    }
    world_->DestroyBody(it->body);
    note({Box2DCall::Kind::DestroyBody, false, it->order});
    entries_.erase(it);
    changed_ = true;
}

// Nothing that could change the body has happened since it was placed:
// placing it would find it as it stands and do nothing. A step with the
// solver (which tests turn back on) may round a moving body's place (see
// syncEntry), never one that does not move by itself. Apart from the
// placing itself, so that the bodies nothing touched cost the placing
// passes a few loads and no call.
[[gnu::always_inline]] inline bool Physics2D::standsAsPlaced(const Entry& e) const {
    const Collider2D& c = *e.collider;
    return e.placed && c.transform().worldVersion() == e.placedVersion && e.placedExactly &&
           c.shapeVersion() == e.placedShape && c.isActiveAndEnabled() == e.enabled &&
           (!e.moving || e.placedStep == steps_);
}

void Physics2D::syncEntry(Entry& e) {
    Collider2D& c = *e.collider;
    const Transform& t = c.transform();
    std::uint64_t version = t.worldVersion();
    bool moved = !e.placed || version != e.placedVersion;
    bool enabled = c.isActiveAndEnabled();
    e.placedVersion = version;
    e.placed = true;
    Vec3 scale = t.lossyScale();
    Vec2 half{std::max(std::abs(c.size().x * scale.x) * 0.5f, kMinHalfExtent),
              std::max(std::abs(c.size().y * scale.y) * 0.5f, kMinHalfExtent)};
    Vec2 center{c.offset().x * scale.x, c.offset().y * scale.y};
    // A box that only changed its size or its place on the body is reshaped
    // where it stands, so that its touches go on: built anew, every touch
    // it had would end and begin again, reported both ways, each frame of a
    // stick's growth against the hero. A new box, or one turned into a
    // trigger area or back, is built anew.
    bool reshaped = false;
    if (e.fixture == nullptr || c.isTrigger() != e.trigger) {
        if (e.fixture != nullptr) {
            e.body->DestroyFixture(e.fixture);
            note({Box2DCall::Kind::DestroyFixture, false, e.order});
        }
        b2PolygonShape shape;
        shape.SetAsBox(half.x, half.y, b2Vec2(center.x, center.y), 0.0f);
        // Exact boxes: without Box2D's skin, touching means really touching.
        shape.m_radius = 0.0f;
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        fd.isSensor = c.isTrigger();
        fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
        e.fixture = e.body->CreateFixture(&fd);
        note({Box2DCall::Kind::CreateFixture, fd.isSensor, e.order, half.x, half.y, center.x, center.y});
        e.stirred = true;
        e.halfExtents = half;
        e.center = center;
        e.trigger = c.isTrigger();
        changed_ = true;
    } else if (half != e.halfExtents || center != e.center) {
        reshapeBox(*e.fixture, half, center);
        note({Box2DCall::Kind::ReshapeFixture, false, e.order, half.x, half.y, center.x, center.y});
        e.halfExtents = half;
        e.center = center;
        reshaped = true;
        changed_ = true;
    }
    Vec2 position = t.position().xy();
    if (moved) {
        Quat rotation = t.rotation();
        if (!e.rotationKnown || !sameBits(rotation, e.rotation)) {
            e.rotation = rotation;
            e.angleOfRotation = rotation.angleZ() * (b2_pi / 180.0f);
            e.rotationKnown = true;
        }
    }
    float angle = e.angleOfRotation;
    auto place = [&] {
        e.body->SetTransform(b2Vec2(position.x, position.y), angle);
        note({Box2DCall::Kind::SetTransform, false, e.order, position.x, position.y, angle});
        e.stirred = true;
    };
    if (position != e.position || angle != e.angle || reshaped) {
        // Placing the body also files its box's new bounds with Box2D.
        place();
        e.position = position;
        e.angle = angle;
        changed_ = true;
    } else if (e.body->GetPosition() != b2Vec2(position.x, position.y)) {
        // Box2D's step moves a body whose box is off its origin by a rounding
        // error (through the centre of mass and back); putting it back where
        // it stood at the last step is no move.
        place();
    }
    if (enabled != e.body->IsEnabled()) {
        e.body->SetEnabled(enabled);
        note({Box2DCall::Kind::SetEnabled, enabled, e.order});
        e.stirred = true;
        changed_ = true;
    }
    e.enabled = enabled;
    e.placedShape = c.shapeVersion();
    e.placedStep = steps_;
    e.placedExactly =
        position == e.position && angle == e.angle && half == e.halfExtents && center == e.center;
}

void Physics2D::sync() {
    for (Entry& e : entries_) {
        if (!standsAsPlaced(e)) {
            syncEntry(e);
        }
    }
}

void Physics2D::step(float dt) {
    sync();
    if (def_.skipQuietSteps && settled_ && !changed_) {
        ++idleSkipped_;
    } else {
        // A step right after a change may leave Box2D work for the next one
        // (with its solver, a moved box filed anew in the broad phase, to be
        // paired up by the next step); only a quiet step is sure to leave
        // none, and with the solver only one with time passing. Without it,
        // a paused game's frames are quiet too.
        settled_ = !changed_ && (def_.skipSolver || dt > 0.0f);
        changed_ = false;
        // Box2D's step with no time passing finds the new pairs and updates
        // every contact, with its reports, and leaves out the solver: it
        // would move nothing here (no body ever has speed, and no contact
        // is solved) but a moving body by the rounding of its centre of
        // mass, which the next placing puts back. It was about half of
        // every step.
        const float solved = def_.skipSolver ? 0.0f : dt;
        wakeStirred();
        world_->Step(solved, 1, 1);
        note({Box2DCall::Kind::Step, false, 0, solved});
        ++steps_;
    }
    // Removals and reshapes between frames report their ends here too.
    deliver();
}

// Box2D updates a contact only while one of its bodies is awake, and the
// bodies awake at a step are the ones placed, built, reshaped or enabled
// since the last: a contact between two bodies that stood still would come
// out as it was, with nothing to report. (A new pair always has a side that
// moved or was made.) Box2D itself wakes a pair whose touch began or ended;
// the next step puts them back as they should be.
// Static bodies (without `stillBodiesKinematic`) are never awake, so then
// every moving body is kept awake: its contacts with a static body that was
// moved are updated only through it.
void Physics2D::wakeStirred() {
    const bool allAwake = !def_.sleepStill || !def_.stillBodiesKinematic;
    for (Entry& e : entries_) {
        const bool awake = e.stirred || allAwake;
        if (e.body->GetType() != b2_staticBody && e.body->IsAwake() != awake) {
            e.body->SetAwake(awake);
            note({Box2DCall::Kind::SetAwake, awake, e.order});
        }
        e.stirred = false;
    }
}

std::optional<Physics2D::BodyPlace> Physics2D::bodyPlace(const Collider2D& collider) const {
    for (const Entry& e : entries_) {
        if (e.collider == &collider) {
            const b2Vec2& p = e.body->GetPosition();
            return BodyPlace{{p.x, p.y}, e.body->GetAngle(), e.order};
        }
    }
    return std::nullopt;
}

std::vector<std::pair<Collider2D*, Collider2D*>> Physics2D::touchingPairs() const {
    std::vector<std::pair<Collider2D*, Collider2D*>> pairs;
    for (b2Contact* c = world_->GetContactList(); c != nullptr; c = c->GetNext()) {
        if (c->IsTouching()) {
            pairs.emplace_back(colliderOf(c->GetFixtureA()), colliderOf(c->GetFixtureB()));
        }
    }
    return pairs;
}

void Physics2D::deliver() {
    if (events_.empty()) {
        return;
    }
    std::vector<Event> events;
    events.swap(events_);
    for (const Event& ev : events) {
        // A side that was destroyed (or is going) hears nothing and says nothing.
        GameObject* a = ev.a.get();
        GameObject* b = ev.b.get();
        if (a == nullptr || b == nullptr) {
            continue;
        }
        auto tell = [&](GameObject& self, Collider2D* mine, Collider2D* theirs) {
            if (!self.activeInHierarchy()) {
                return;
            }
            // The components as they are now (a report may add or remove
            // some), in a buffer kept from report to report: nothing in a
            // report can start another delivery.
            std::vector<Component*>& components = told_;
            components.clear();
            for (std::size_t i = 0; i < self.componentCount(); ++i) {
                components.push_back(self.component(i));
            }
            for (Component* c : components) {
                runGuarded("contact report", self.name(), [&] {
                    if (ev.trigger) {
                        if (ev.begin) {
                            c->onTriggerEnter2D(*theirs);
                        } else {
                            c->onTriggerExit2D(*theirs);
                        }
                    } else if (ev.begin) {
                        c->onCollisionEnter2D(Collision2D{mine, theirs});
                    }
                });
                engine_.flushCreation();
            }
        };
        tell(*a, ev.colliderA, ev.colliderB);
        if (ev.b.get() != nullptr && ev.a.get() != nullptr) {
            tell(*b, ev.colliderB, ev.colliderA);
        }
    }
}

std::vector<RaycastHit2D> Physics2D::raycastAll(Vec2 origin, Vec2 direction, float maxDistance,
                                                bool hitTriggers) {
    std::vector<RaycastHit2D> hits;
    raycastAllInto(hits, origin, direction, maxDistance, hitTriggers);
    return hits;
}

void Physics2D::raycastAllInto(std::vector<RaycastHit2D>& hits, Vec2 origin, Vec2 direction,
                               float maxDistance, bool hitTriggers) {
    hits.clear();
    float dirLength = direction.length();
    if (!(dirLength > 0.0f) || !std::isfinite(dirLength) || !(maxDistance >= 0.0f) ||
        !std::isfinite(origin.x) || !std::isfinite(origin.y)) {
        return;
    }
    sync();
    Vec2 dir = direction * (1.0f / dirLength);

    // An unlimited ray only needs to reach past the farthest body: a metre
    // past the farthest corner of any box. Rounding never reverses an order
    // under a sum, a square root or the metre added, so the farthest corner
    // is the farther side across plus the farther side up, and the reach is
    // the same to the bit as measuring every corner; a corner that is not a
    // number is passed over, as a comparison with it would be. A disabled
    // body is out of the tree, and out of reach.
    const float originScale = 1.0f + std::abs(origin.x) + std::abs(origin.y);
    float reach = maxDistance;
    if (!std::isfinite(maxDistance)) {
        auto fartherSquare = [](float a, float b) {
            float aa = a * a;
            float bb = b * b;
            return std::isnan(aa) ? bb : std::isnan(bb) ? aa : std::max(aa, bb);
        };
        float farthest = 0.0f;
        for (const Entry& e : entries_) {
            if (!e.body->IsEnabled()) {
                continue;
            }
            const b2AABB& box = e.fixture->GetAABB(0);
            float across = fartherSquare(origin.x - box.lowerBound.x, origin.x - box.upperBound.x);
            float up = fartherSquare(origin.y - box.lowerBound.y, origin.y - box.upperBound.y);
            if (!std::isnan(across) && !std::isnan(up)) {
                farthest = std::max(farthest, across + up);
            }
        }
        reach = std::max(1.0f, std::sqrt(farthest) + 1.0f);
    }
    if (def_.castPastEachBox) {
        castPastEachBox(origin, dir, reach, originScale);
    } else {
        castThroughTree(origin, dir, reach, originScale);
    }
    std::vector<RayReport>& reports = rayReports_;
    std::sort(reports.begin(), reports.end(), [](const RayReport& a, const RayReport& b) {
        if (a.distance != b.distance) {
            return a.distance < b.distance;
        }
        return a.order < b.order;
    });
    hits.reserve(reports.size());
    for (const RayReport& r : reports) {
        if (r.fixture->IsSensor() && !hitTriggers) {
            continue;
        }
        Collider2D* c = colliderOf(r.fixture);
        RaycastHit2D& hit = hits.emplace_back();
        hit.object = ObjectRef(&c->gameObject());
        hit.collider = c;
        hit.tag = c->gameObject().tag();
        hit.point = r.point;
        hit.normal = r.normal;
        hit.distance = r.distance;
    }
}

// Box2D's own walk of its tree: its query for the boxes near the origin,
// then its ray cast. Tests hold the cast past each box to it.
void Physics2D::castThroughTree(Vec2 origin, Vec2 dir, float reach, float originScale) {
    // Box2D's ray misses a box that holds its origin, so such boxes are
    // asked of its query, but only when some box comes near enough to hold
    // the origin (see mayHold).
    bool askInside = !def_.skipClearOrigins;
    for (const Entry& e : entries_) {
        askInside = askInside || (e.body->IsEnabled() && mayHold(e.fixture->GetAABB(0), origin, originScale));
    }
    auto orderOf = [&](const b2Fixture* fixture) {
        for (const Entry& e : entries_) {
            if (e.fixture == fixture) {
                return e.order;
            }
        }
        return std::uint64_t{0};
    };
    struct InsideQuery : b2QueryCallback {
        b2Vec2 point;
        std::vector<b2Fixture*> fixtures;
        bool ReportFixture(b2Fixture* fixture) override {
            if (fixture->TestPoint(point)) {
                fixtures.push_back(fixture);
            }
            return true;
        }
    } inside;
    rayReports_.clear();
    inside.point = b2Vec2(origin.x, origin.y);
    if (askInside) {
        world_->QueryAABB(&inside, originProbe(origin));
        note({Box2DCall::Kind::QueryPoint, false, 0, origin.x, origin.y});
    }
    for (b2Fixture* f : inside.fixtures) {
        rayReports_.push_back(RayReport{f, origin, Vec2{-dir.x, -dir.y}, 0.0f, 0});
    }

    struct RayAll : b2RayCastCallback {
        const std::vector<b2Fixture*>* inside;
        std::vector<RayReport>* reports;
        float reach;
        float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                            float fraction) override {
            if (std::find(inside->begin(), inside->end(), fixture) == inside->end()) {
                reports->push_back(RayReport{fixture, Vec2{point.x, point.y}, Vec2{normal.x, normal.y},
                                             fraction * reach, 0});
            }
            return 1.0f;
        }
    } ray;
    ray.inside = &inside.fixtures;
    ray.reports = &rayReports_;
    ray.reach = reach;
    const Vec2 end = origin + dir * reach;
    if (reach > 0.0f) {
        world_->RayCast(&ray, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y));
        note({Box2DCall::Kind::RayCast, false, 0, origin.x, origin.y, end.x, end.y});
    }
    for (RayReport& r : rayReports_) {
        r.order = orderOf(r.fixture);
    }
}

// Each box put to the tests Box2D's tree puts its leaves to, and the ray
// cast against it as Box2D's would, without walking the tree: with the few
// boxes of a scene the walk cost more than the casts it led to (about 700
// instructions a cast in `classic`). The same boxes are met with the same
// points, normals and fractions. A leaf's tests are those of the tree
// around it: its bounds are inside theirs, so a box a ray meets passes
// theirs too, but for a roundings' worth of difference at a ray that runs
// exactly along the bounds, which a body's fat bounds keep off its box.
void Physics2D::castPastEachBox(Vec2 origin, Vec2 dir, float reach, float originScale) {
    rayReports_.clear();
    const Vec2 end = origin + dir * reach;
    const bool cast = reach > 0.0f;
    const b2BroadPhase& broadPhase = world_->GetContactManager().m_broadPhase;
    const b2AABB probe = originProbe(origin);
    b2RayCastInput input;
    input.p1 = b2Vec2(origin.x, origin.y);
    input.p2 = b2Vec2(end.x, end.y);
    input.maxFraction = 1.0f;
    // The segment's normal and bounds, worked out as Box2D's tree does.
    b2Vec2 r = input.p2 - input.p1;
    r.Normalize();
    const b2Vec2 v = b2Cross(1.0f, r);
    const b2Vec2 absV = b2Abs(v);
    const b2Vec2 t = input.p1 + input.maxFraction * (input.p2 - input.p1);
    b2AABB segment;
    segment.lowerBound = b2Min(input.p1, t);
    segment.upperBound = b2Max(input.p1, t);
    for (const Entry& e : entries_) {
        if (!e.body->IsEnabled()) {
            continue;
        }
        const b2Fixture& fixture = *e.fixture;
        const b2AABB& fat = broadPhase.GetFatAABB(proxyOf(fixture));
        // Box2D's ray misses a box that holds its origin, so such a box is
        // asked whether it does, but only when it comes near enough to.
        if ((!def_.skipClearOrigins || mayHold(fixture.GetAABB(0), origin, originScale)) &&
            b2TestOverlap(fat, probe)) {
            note({Box2DCall::Kind::TestPoint, false, e.order, origin.x, origin.y});
            if (fixture.TestPoint(input.p1)) {
                rayReports_.push_back(RayReport{e.fixture, origin, Vec2{-dir.x, -dir.y}, 0.0f, e.order});
                continue;
            }
        }
        if (!cast || !b2TestOverlap(fat, segment)) {
            continue;
        }
        const b2Vec2 c = fat.GetCenter();
        const b2Vec2 h = fat.GetExtents();
        const float separation = b2Abs(b2Dot(v, input.p1 - c)) - b2Dot(absV, h);
        if (separation > 0.0f) {
            continue;
        }
        note({Box2DCall::Kind::RayCastBox, false, e.order, origin.x, origin.y, end.x, end.y});
        b2RayCastOutput output;
        if (fixture.RayCast(&output, input, 0)) {
            const float fraction = output.fraction;
            const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            rayReports_.push_back(RayReport{e.fixture, Vec2{point.x, point.y},
                                            Vec2{output.normal.x, output.normal.y}, fraction * reach,
                                            e.order});
        }
    }
}

std::optional<RaycastHit2D> Physics2D::raycast(Vec2 origin, Vec2 direction, float maxDistance,
                                               bool hitTriggers) {
    auto hits = raycastAll(origin, direction, maxDistance, hitTriggers);
    if (hits.empty()) {
        return std::nullopt;
    }
    return hits.front();
}

}  // namespace pillars
