#include "engine/Box2DReplay.h"

#include <box2d/box2d.h>

namespace pillars {
namespace {

struct Listener : b2ContactListener {
    std::vector<b2Contact*> touched;
    void BeginContact(b2Contact* contact) override { touched.push_back(contact); }
    void EndContact(b2Contact* contact) override { touched.push_back(contact); }
    void PreSolve(b2Contact* contact, const b2Manifold* /*oldManifold*/) override {
        contact->SetEnabled(false);
    }
};

struct PointQuery : b2QueryCallback {
    b2Vec2 point;
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* fixture) override {
        if (fixture->TestPoint(point)) {
            found.push_back(fixture);
        }
        return true;
    }
};

struct Ray : b2RayCastCallback {
    std::vector<b2Fixture*> met;
    float ReportFixture(b2Fixture* fixture, const b2Vec2& /*point*/, const b2Vec2& /*normal*/,
                        float /*fraction*/) override {
        met.push_back(fixture);
        return 1.0f;
    }
};

}  // namespace

struct Box2DReplay::World {
    b2World world{b2Vec2(0.0f, 0.0f)};
    Listener listener;
    PointQuery query;
    Ray ray;
    // By the order in which the physics made them.
    std::vector<b2Body*> bodies;
    std::vector<b2Fixture*> fixtures;
    // What the tests of one box each met, since the world was made.
    std::size_t boxesMet = 0;
};

Box2DReplay::Box2DReplay() : world_(std::make_unique<World>()) {
    world_->world.SetContactListener(&world_->listener);
    world_->world.SetContinuousPhysics(false);
    world_->world.SetAutoClearForces(false);
}

Box2DReplay::~Box2DReplay() { world_->world.SetContactListener(nullptr); }

void Box2DReplay::play(const Box2DCall& call) {
    World& w = *world_;
    switch (call.kind) {
        case Box2DCall::Kind::CreateBody: {
            b2BodyDef def;
            def.type = call.flag ? b2_dynamicBody : call.a != 0.0f ? b2_staticBody : b2_kinematicBody;
            def.gravityScale = 0.0f;
            def.fixedRotation = true;
            def.allowSleep = false;
            def.userData.pointer = static_cast<uintptr_t>(call.body);
            if (w.bodies.size() <= call.body) {
                w.bodies.resize(call.body + 1, nullptr);
                w.fixtures.resize(call.body + 1, nullptr);
            }
            w.bodies[call.body] = w.world.CreateBody(&def);
            break;
        }
        case Box2DCall::Kind::DestroyBody:
            w.world.DestroyBody(w.bodies[call.body]);
            w.bodies[call.body] = nullptr;
            w.fixtures[call.body] = nullptr;
            break;
        case Box2DCall::Kind::CreateFixture: {
            b2PolygonShape shape;
            shape.SetAsBox(call.a, call.b, b2Vec2(call.c, call.d), 0.0f);
            shape.m_radius = 0.0f;
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.density = 1.0f;
            fd.isSensor = call.flag;
            w.fixtures[call.body] = w.bodies[call.body]->CreateFixture(&fd);
            break;
        }
        case Box2DCall::Kind::DestroyFixture:
            w.bodies[call.body]->DestroyFixture(w.fixtures[call.body]);
            w.fixtures[call.body] = nullptr;
            break;
        case Box2DCall::Kind::ReshapeFixture: {
            auto& box = static_cast<b2PolygonShape&>(*w.fixtures[call.body]->GetShape());
            box.SetAsBox(call.a, call.b, b2Vec2(call.c, call.d), 0.0f);
            box.m_radius = 0.0f;
            w.bodies[call.body]->ResetMassData();
            break;
        }
        case Box2DCall::Kind::SetTransform:
            w.bodies[call.body]->SetTransform(b2Vec2(call.a, call.b), call.c);
            break;
        case Box2DCall::Kind::SetEnabled:
            w.bodies[call.body]->SetEnabled(call.flag);
            break;
        case Box2DCall::Kind::SetAwake:
            w.bodies[call.body]->SetAwake(call.flag);
            break;
        case Box2DCall::Kind::Step:
            w.listener.touched.clear();
            w.world.Step(call.a, 1, 1);
            break;
        case Box2DCall::Kind::QueryPoint: {
            w.query.point = b2Vec2(call.a, call.b);
            w.query.found.clear();
            b2AABB probe;
            probe.lowerBound = b2Vec2(call.a - 1e-4f, call.b - 1e-4f);
            probe.upperBound = b2Vec2(call.a + 1e-4f, call.b + 1e-4f);
            w.world.QueryAABB(&w.query, probe);
            break;
        }
        case Box2DCall::Kind::RayCast:
            w.ray.met.clear();
            w.world.RayCast(&w.ray, b2Vec2(call.a, call.b), b2Vec2(call.c, call.d));
            break;
        case Box2DCall::Kind::TestPoint:
            w.boxesMet += w.fixtures[call.body]->TestPoint(b2Vec2(call.a, call.b)) ? 1 : 0;
            break;
        case Box2DCall::Kind::RayCastBox: {
            b2RayCastInput input;
            input.p1 = b2Vec2(call.a, call.b);
            input.p2 = b2Vec2(call.c, call.d);
            input.maxFraction = 1.0f;
            b2RayCastOutput output;
            w.boxesMet += w.fixtures[call.body]->RayCast(&output, input, 0) ? 1 : 0;
            break;
        }
    }
}

void Box2DReplay::playFrames(const Box2DCallLog& log, std::size_t from, std::size_t to) {
    std::size_t first = from == 0 ? 0 : log.frameEnds[from - 1];
    std::size_t last = to == 0 ? 0 : log.frameEnds[to - 1];
    for (std::size_t i = first; i < last; ++i) {
        play(log.calls[i]);
    }
}

std::size_t Box2DReplay::met() const {
    return world_->ray.met.size() + world_->query.found.size() + world_->listener.touched.size() +
           world_->boxesMet;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> Box2DReplay::touchingPairs() const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    for (b2Contact* c = world_->world.GetContactList(); c != nullptr; c = c->GetNext()) {
        if (c->IsTouching()) {
            pairs.emplace_back(c->GetFixtureA()->GetBody()->GetUserData().pointer,
                               c->GetFixtureB()->GetBody()->GetUserData().pointer);
        }
    }
    return pairs;
}

bool Box2DReplay::has(std::uint64_t body) const {
    return body < world_->bodies.size() && world_->bodies[body] != nullptr;
}

std::size_t Box2DReplay::bodyCount() const { return static_cast<std::size_t>(world_->world.GetBodyCount()); }

Box2DReplay::Place Box2DReplay::place(std::uint64_t body) const {
    if (!has(body)) {
        return {};
    }
    const b2Body* b = world_->bodies[body];
    return {{b->GetPosition().x, b->GetPosition().y}, b->GetAngle()};
}

}  // namespace pillars
