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
// areas, pauses and rays. A call left out of the log shows here.
TEST(Box2DReplayTest, ReplayedCallsLeaveABareWorldAsTheGamesOwn) {
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Box2DCallLog log;
        SmallRunWorld world(true, &log);
        Box2DReplay bare;
        Random random(seed);
        for (int frame = 0; frame < 300; ++frame) {
            while (random.range(0, 100) < 15) {
                world.act(random.range(0, 8), random.range(0.0f, 1.0f));
            }
            if (random.range(0, 4) == 0) {
                (void)world.engine.physics().raycastAll({random.range(0.0f, 4.0f), 0.2f}, {0.0f, -1.0f});
            }
            world.engine.step(kStep);
            log.endFrame();
            bare.playFrames(log, log.frameEnds.size() - 1, log.frameEnds.size());

            std::vector<const Collider2D*> colliders;
            std::map<const Collider2D*, std::uint64_t> order;
            for (std::size_t i = 0; i < world.made.size(); ++i) {
                GameObject* o = world.made[i].get();
                colliders.push_back(o != nullptr ? o->getComponent<Collider2D>() : nullptr);
                if (colliders.back() != nullptr) {
                    order[colliders.back()] = i;
                }
            }
            std::vector<std::pair<std::uint64_t, std::uint64_t>> touching;
            for (auto [a, b] : world.engine.physics().touchingPairs()) {
                touching.emplace_back(order.at(a), order.at(b));
            }
            ASSERT_EQ(bare.touchingPairs(), touching) << "frame " << frame;
            for (std::size_t i = 0; i < colliders.size(); ++i) {
                auto game =
                    colliders[i] != nullptr ? world.engine.physics().bodyPlace(*colliders[i]) : std::nullopt;
                ASSERT_EQ(bare.has(i), game.has_value()) << "body " << i << " frame " << frame;
                if (game) {
                    EXPECT_EQ(bare.place(i).position, game->position) << "body " << i << " frame " << frame;
                    EXPECT_EQ(bare.place(i).angle, game->angle) << "body " << i << " frame " << frame;
                }
            }
        }
    }
}

}  // namespace
}  // namespace pillars::test
