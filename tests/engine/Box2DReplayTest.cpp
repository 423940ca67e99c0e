#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/Random.h"
#include "engine/Box2DCalls.h"
#include "engine/Box2DReplay.h"
#include "support/SmallRunWorld.h"

namespace pillars::test {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// The calls a game's physics made to Box2D, noted and played frame by frame
// on a bare world, leave that world as the game's own: the same bodies
// standing at the same places to the bit, the same pairs touching in
// Box2D's order, through growing, widening, coming and going, trigger
// areas, pauses and rays, with the physics' shortcuts and without them. A
// call left out of the log shows here.
TEST(Box2DReplayTest, ReplayedCallsLeaveABareWorldAsTheGamesOwn) {
    // The game's shortcuts, and none of them (static bodies, the solver).
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        const bool plain = seed % 2 == 0;
        SCOPED_TRACE("seed " + std::to_string(seed) + (plain ? ", without the shortcuts" : ""));
        Box2DCallLog log;
        SmallRunWorld world(plain ? Physics2DDef::plain() : Physics2DDef{}, &log);
        Box2DReplay bare;
        Random random(seed);
        for (int frame = 0; frame < 300; ++frame) {
            while (random.range(0, 100) < 15) {
                int what = random.range(0, 8);
                float amount = random.range(0.0f, 1.0f);
                world.act(what, amount);
            }
            if (random.range(0, 4) == 0) {
                (void)world.engine.physics().raycastAll({random.range(0.0f, 4.0f), 0.2f}, {0.0f, -1.0f});
            }
            world.engine.step(kStep);
            log.endFrame();
            bare.playFrames(log, log.frameEnds.size() - 1, log.frameEnds.size());

            // Each live body by the number the log gives it.
            std::map<const Collider2D*, std::uint64_t> order;
            for (const ObjectRef& made : world.made) {
                const GameObject* o = made.get();
                const Collider2D* c = o != nullptr ? o->getComponent<Collider2D>() : nullptr;
                auto game = c != nullptr ? world.engine.physics().bodyPlace(*c) : std::nullopt;
                if (!game) {
                    continue;
                }
                order[c] = game->order;
                ASSERT_TRUE(bare.has(game->order)) << o->name() << " frame " << frame;
                EXPECT_EQ(bare.place(game->order).position, game->position)
                    << o->name() << " frame " << frame;
                EXPECT_EQ(bare.place(game->order).angle, game->angle) << o->name() << " frame " << frame;
            }
            ASSERT_EQ(bare.bodyCount(), world.engine.physics().bodyCount()) << "frame " << frame;
            std::vector<std::pair<std::uint64_t, std::uint64_t>> touching;
            for (auto [a, b] : world.engine.physics().touchingPairs()) {
                touching.emplace_back(order.at(a), order.at(b));
            }
            ASSERT_EQ(bare.touchingPairs(), touching) << "frame " << frame;
        }
    }
}

}  // namespace
}  // namespace pillars::test
