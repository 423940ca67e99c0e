#include <benchmark/benchmark.h>

#include "ReplayFloor.h"
#include "engine/Box2DCalls.h"
#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/Physics2DInternal.h"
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

// The same frames every time, so that the floor below replays them all.
constexpr int kFrames = 216'000;

void BM_EngineFrame(benchmark::State& state) {
    Engine engine;
    buildScene(engine);
    engine.step(kStep);
    for (auto _ : state) {
        engine.step(kStep);
    }
    state.SetLabel("20 objects, 5 bodies");
}
BENCHMARK(BM_EngineFrame)->Iterations(kFrames);

// The floor: Box2D alone doing the calls the engine's physics made to it in
// the same frames of the same scene (the bodies made, the moving one placed
// in every frame, the steps with the game's world settings), noted from an
// untimed copy of the benchmark above and replayed on a bare world.
void BM_BareBox2DEngineFrameCalls(benchmark::State& state) {
    Box2DCallLog calls;
    {
        Engine engine;
        Physics2DInternals::setCallLog(engine.physics(), &calls);
        buildScene(engine);
        calls.endFrame();
        engine.step(kStep);
        calls.endFrame();
        for (int i = 0; i < kFrames; ++i) {
            engine.step(kStep);
            calls.endFrame();
        }
        Physics2DInternals::setCallLog(engine.physics(), nullptr);
    }
    timeReplay(state, calls, 2);
    state.SetLabel("5 bodies");
}
BENCHMARK(BM_BareBox2DEngineFrameCalls)->Iterations(kFrames);

}  // namespace
}  // namespace pillars
