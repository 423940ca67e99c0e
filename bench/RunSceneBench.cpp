#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "replay/Autoplayer.h"
#include "scenes/BuildList.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// One frame of the run scene while the autoplayer plays it: the real mix of
// walking, growing, falling, new pillars and the odd restart.
void BM_RunSceneFrame(benchmark::State& state) {
    log::setStderrEnabled(false);
    PreferenceStore store = PreferenceStore::openInMemory();
    Engine engine;
    engine.setPreferences(&store);
    addGameScenes(engine.scenes());
    Autoplayer bot(engine);
    engine.setInputBackend(&bot);
    engine.loadSceneNow("play");
    std::size_t bodies = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        engine.step(kStep);
        bodies += engine.physics().bodyCount();
        ++frames;
    }
    state.SetItemsProcessed(frames);
    state.counters["bodies"] = frames > 0 ? static_cast<double>(bodies) / static_cast<double>(frames) : 0.0;
    log::setStderrEnabled(true);
}
// The same hour of play every time (see BM_SimScene).
BENCHMARK(BM_RunSceneFrame)->Iterations(216'000);

// A frame of the run while nothing moves: the hero standing on its pillar,
// the stick idle, no touch. Every component still runs; the physics step is
// skipped, since Box2D would find nothing new.
void BM_RunSceneIdleFrame(benchmark::State& state) {
    log::setStderrEnabled(false);
    PreferenceStore store = PreferenceStore::openInMemory();
    Engine engine;
    engine.setPreferences(&store);
    addGameScenes(engine.scenes());
    engine.loadSceneNow("play");
    // The scene's own openings (the camera settling, the first pillars) first.
    for (int i = 0; i < 600; ++i) {
        engine.step(kStep);
    }
    std::uint64_t skippedBefore = engine.physics().idleStepsSkipped();
    std::int64_t frames = 0;
    for (auto _ : state) {
        engine.step(kStep);
        ++frames;
    }
    state.SetItemsProcessed(frames);
    state.counters["skipped"] =
        frames > 0 ? static_cast<double>(engine.physics().idleStepsSkipped() - skippedBefore) /
                         static_cast<double>(frames)
                   : 0.0;
    state.counters["bodies"] = static_cast<double>(engine.physics().bodyCount());
    log::setStderrEnabled(true);
}
BENCHMARK(BM_RunSceneIdleFrame);

// The floor under it: Box2D alone with the run's usual bodies (the hero
// moving, three pillars and a bone standing), the hero placed by hand.
void BM_BareBox2DRunBodies(benchmark::State& state) {
    b2World world(b2Vec2(0.0f, 0.0f));
    std::vector<b2Body*> bodies;
    const float xs[] = {0.35f, 0.0f, 3.5f, 7.0f, 5.5f};
    for (int i = 0; i < 5; ++i) {
        b2BodyDef def;
        def.type = i == 0 ? b2_dynamicBody : b2_staticBody;
        def.gravityScale = 0.0f;
        def.allowSleep = false;
        def.position = b2Vec2(xs[i], 0.0f);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape shape;
        if (i == 0) {
            shape.SetAsBox(0.25f, 0.35f, b2Vec2(0.0f, 0.4f), 0.0f);
        } else if (i == 4) {
            shape.SetAsBox(0.2f, 0.175f, b2Vec2(0.0f, -0.3f), 0.0f);
        } else {
            shape.SetAsBox(0.5f, 3.56f, b2Vec2(0.0f, -3.56f), 0.0f);
        }
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        fd.isSensor = i == 4;
        body->CreateFixture(&fd);
        bodies.push_back(body);
    }
    float x = 0.35f;
    for (auto _ : state) {
        x = x > 7.0f ? 0.35f : x + 6.0f * kStep;
        bodies[0]->SetTransform(b2Vec2(x, 0.0f), 0.0f);
        bodies[0]->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        world.Step(kStep, 1, 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareBox2DRunBodies);

}  // namespace
}  // namespace pillars
