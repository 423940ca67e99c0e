#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/Sprite.h"

namespace pillars {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// A component with a little per-frame work, like the game's movers.
struct Drifter : ComponentBase<Drifter> {
    float speed = 1.0f;
    void update() override {
        Vec3 p = transform().position();
        p.x += speed * engine().time().deltaTime();
        if (p.x > 20.0f) {
            p.x = -20.0f;
        }
        transform().setPosition(p);
    }
};

// 20 objects: 5 with bodies (one moving hero, four pillars), every one with
// a sprite and a per-frame component: about the size of the run scene.
void buildScene(Engine& engine) {
    for (int i = 0; i < 20; ++i) {
        GameObjectDef def;
        def.name = "object" + std::to_string(i);
        def.position = {static_cast<float>(i) - 10.0f, 0.0f, 0.0f};
        GameObject& o = engine.createObject(def);
        o.addComponent<Sprite>(Vec2{1, 1}, Vec2{0.5f, 0.5f});
        o.addComponent<Drifter>().speed = i == 0 ? 3.0f : 0.0f;
        if (i < 5) {
            ColliderDef cd;
            cd.size = {1, 1};
            cd.body = i == 0 ? BodyType::Moving : BodyType::Static;
            o.addComponent<Collider2D>(cd);
        }
    }
}

void BM_EngineFrame(benchmark::State& state) {
    Engine engine;
    buildScene(engine);
    engine.step(kStep);
    for (auto _ : state) {
        engine.step(kStep);
    }
    state.SetLabel("20 objects, 5 bodies");
}
BENCHMARK(BM_EngineFrame);

// The floor: Box2D alone stepping the same five bodies, the moving one placed
// by hand each step as the engine does.
void BM_BareBox2DStep(benchmark::State& state) {
    b2World world(b2Vec2(0.0f, 0.0f));
    std::vector<b2Body*> bodies;
    for (int i = 0; i < 5; ++i) {
        b2BodyDef def;
        def.type = i == 0 ? b2_dynamicBody : b2_staticBody;
        def.gravityScale = 0.0f;
        def.allowSleep = false;
        def.position = b2Vec2(static_cast<float>(i) - 10.0f, 0.0f);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&shape, 1.0f);
        bodies.push_back(body);
    }
    float x = -10.0f;
    for (auto _ : state) {
        x = x > 20.0f ? -20.0f : x + 3.0f * kStep;
        bodies[0]->SetTransform(b2Vec2(x, 0.0f), 0.0f);
        world.Step(kStep, 1, 1);
    }
    state.SetLabel("5 bodies");
}
BENCHMARK(BM_BareBox2DStep);

}  // namespace
}  // namespace pillars
