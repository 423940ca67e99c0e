/*
 * Follows the walker along its two legs, first to the waypoint and then to the first child of the
 * block, where the block is reshaped and the score goes up by one. The first test does this in the
 * classic scene; the others build a bare manager, to show that the first target's name decides
 * whether there is a second leg, and that losing the target stops the walk.
 */
#include <string>
#include <vector>

#include "classic_run/gamemanager.h"
#include "support/ClassicFixture.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

using gamemanagerTest = ClassicTest;

TEST_F(gamemanagerTest, WalkerGoesByTheWaypointToTheBlockAndReshapesIt) {
    gamemanager& walk = *engine.findFirst<gamemanager>();
    const std::vector<std::string> route{"saddar",     "mareer chowk",   "Liaquat Bagh", "committe chowk",
                                         "waris khan", "chandani chowk", "Rehmanabad",   "6th road",
                                         "shamsabad",  "faizabad",       "islamabad"};
    EXPECT_EQ(walk.pointname, route);
    EXPECT_EQ(walk.point, 1);
    EXPECT_EQ(gamemanager::pos, 1.0f);
    GameObject& block = *walk.nextcube;
    EXPECT_EQ(block.transform().position(), (Vec3{2.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(block.transform().rotation().angleZ(), 0.0f, 1e-6f);
    Vec3 waypoint = walk.target->transform().position();
    ASSERT_EQ(walk.target->name(), "movetarget");

    GameObject& step = block.transform().child(0)->gameObject();
    // Kept before the walker arrives, because the block is turned and scaled on arrival and its
    // child moves along with it.
    const Vec3 stepAt = step.transform().position();
    ASSERT_TRUE(until([&] { return walk.target.get() == &step; }));
    EXPECT_LT(distance(walk.player->transform().position(), waypoint), 0.0005f);
    EXPECT_EQ(walk.score, 0);

    ASSERT_TRUE(until([&] { return !walk.target.alive(); }));
    EXPECT_LT(distance(walk.player->transform().position(), stepAt), 0.0005f);
    Vec3 scale = block.transform().localScale();
    EXPECT_EQ(scale.x, 1.0f);
    EXPECT_EQ(scale.y, 1.0f);
    EXPECT_GE(scale.z, 0.2f);
    EXPECT_LE(scale.z, 1.2f);
    EXPECT_NEAR(block.transform().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(walk.point, 2);
    EXPECT_EQ(walk.score, 1);
    // pos belongs to the class and not to one manager, so the value of 1 checked at the start
    // matters: this is one step of 0.1 from there.
    EXPECT_FLOAT_EQ(gamemanager::pos, 1.1f);

    Vec3 rest = walk.player->transform().position();
    frames(60);
    EXPECT_EQ(walk.player->transform().position(), rest) << "idle for good";
    EXPECT_EQ(walk.score, 1);
}

// A bare manager: whatever its first target is called decides the walk.
class gamemanagerTargetTest : public EngineTest {
protected:
    gamemanager& make(const std::string& targetName, Vec3 targetAt) {
        GameObject& tmpl = engine.createTemplate(GameObjectDef{.name = "block"});
        GameObjectDef childDef{.name = "onblock", .position = {0.0f, 1.0f, 0.0f}, .parent = &tmpl};
        engine.createObject(childDef);
        // The qualified call is needed, since this class's own make() hides the fixture's. The
        // references and the speed are set before a frame runs, so the manager starts with them in
        // place.
        GameObject& walker = EngineTest::make("walker");
        GameObject& target = EngineTest::make(targetName);
        target.transform().setPosition(targetAt);
        auto& m = EngineTest::make("manager").addComponent<gamemanager>();
        m.cubetogenerate = ObjectRef(&tmpl);
        m.player = ObjectRef(&walker);
        m.target = ObjectRef(&target);
        m.speed = 1.0f;
        return m;
    }
};

TEST_F(gamemanagerTargetTest, OnlyAWaypointLeadsOnToTheBlock) {
    struct Case {
        const char* name;
        bool goesOn;
    };
    // The name has to match exactly: with a trailing space the target counts as the end of the
    // walk, so it is let go and the score rises at once.
    for (const Case& c : {Case{"movetarget", true}, Case{"movetarget ", false}, Case{"stop", false}}) {
        SCOPED_TRACE(c.name);
        gamemanager& m = make(c.name, {0.5f, 0.0f, 0.0f});
        frames(31);
        EXPECT_EQ(m.target.alive(), c.goesOn);
        EXPECT_EQ(m.score, c.goesOn ? 0 : 1);
        if (c.goesOn) {
            // The second leg runs from (0.5, 0, 0) to (2, 1, 0), about 1.8 units at speed 1.
            frames(120);
            EXPECT_EQ(m.score, 1) << "reshaped on reaching the block's first child";
            EXPECT_LT(distance(m.player->transform().position(), Vec3{2.0f, 1.0f, 0.0f}), 0.0005f);
        }
        engine.destroy(m.gameObject());
    }
}

TEST_F(gamemanagerTargetTest, GoneTargetLeavesTheWalkerWhereItIs) {
    gamemanager& m = make("movetarget", {5.0f, 0.0f, 0.0f});
    // The target is 5 units off, so the walker is still on its way when it goes.
    frames(30);
    engine.destroy(*m.target);
    frames(1);  // gone at the end of this frame
    Vec3 at = m.player->transform().position();
    frames(30);
    EXPECT_EQ(m.player->transform().position(), at);
    EXPECT_EQ(m.score, 0);
}

}  // namespace
}  // namespace pillars::test
