#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Box2DCalls.h"
#include "engine/Box2DReplay.h"
#include "engine/Collider2D.h"
#include "engine/Physics2D.h"
#include "engine/Physics2DInternal.h"
#include "replay/Autoplayer.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

// The benchmarks' floors are a bare Box2D world playing the calls a session
// made (Box2DReplay). Sessions of every scene, autoplayed with the ads and
// pauses, each frame's calls played on a bare world as they are noted: the
// bare world holds the same bodies at the same places to the bit and the
// same pairs touching in Box2D's order after every frame, so the floor did
// the game's Box2D work and no other.
TEST(SessionBox2DReplayTest, TheBareWorldFollowsEveryScenesSessionCallForCall) {
    std::vector<std::string> scenes;
    {
        SceneRig names({.scene = ""});
        for (const SceneInfo* info : names.engine.scenes().all()) {
            scenes.push_back(info->name);
        }
    }
    ASSERT_GE(scenes.size(), 2u);
    std::size_t steps = 0;
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        SceneRig rig({.scene = "", .seed = 5, .simulatedAds = true, .analytics = true});
        Autoplayer bot(rig.engine, 0.8f, 5);
        bot.setPauseChance(0.01);
        rig.engine.setInputBackend(&bot);
        Box2DCallLog log;
        Physics2D& physics = rig.engine.physics();
        Physics2DInternals::setCallLog(physics, &log);
        rig.engine.loadSceneNow(scene);
        log.endFrame();
        Box2DReplay bare;
        bare.playFrames(log, 0, 1);
        for (int frame = 0; frame < 2500; ++frame) {
            rig.frames(1);
            log.endFrame();
            bare.playFrames(log, log.frameEnds.size() - 1, log.frameEnds.size());
            std::map<const Collider2D*, std::uint64_t> order;
            for (const GameObject* o : rig.engine.objects()) {
                const Collider2D* c = o->getComponent<Collider2D>();
                auto game = c != nullptr ? physics.bodyPlace(*c) : std::nullopt;
                if (!game) {
                    continue;
                }
                order[c] = game->order;
                ASSERT_TRUE(bare.has(game->order)) << o->name() << " frame " << frame;
                ASSERT_EQ(bare.place(game->order).position, game->position)
                    << o->name() << " frame " << frame;
                ASSERT_EQ(bare.place(game->order).angle, game->angle) << o->name() << " frame " << frame;
            }
            ASSERT_EQ(bare.bodyCount(), physics.bodyCount()) << "frame " << frame;
            std::vector<std::pair<std::uint64_t, std::uint64_t>> touching;
            for (auto [a, b] : physics.touchingPairs()) {
                touching.emplace_back(order.at(a), order.at(b));
            }
            ASSERT_EQ(bare.touchingPairs(), touching) << "frame " << frame;
        }
        for (const Box2DCall& call : log.calls) {
            steps += call.kind == Box2DCall::Kind::Step ? 1 : 0;
        }
        Physics2DInternals::setCallLog(physics, nullptr);
        rig.engine.setInputBackend(nullptr);
    }
    EXPECT_GT(steps, 0u) << "the sessions stepped Box2D";
}

}  // namespace
}  // namespace pillars::test
