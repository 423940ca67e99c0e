#include "ClassicFixture.h"

namespace pillars::test {
namespace {

using ClassicSceneTest = ClassicTest;

TEST_F(ClassicSceneTest, IsAtBuildPositionFourWithEveryPartWired) {
    ASSERT_EQ(engine.activeBuildPosition(), 4);
    EXPECT_EQ(manager().Player.get(), &hero());
    EXPECT_EQ(manager().Stick.get(), &stick());
    EXPECT_EQ(manager().newstick.get(), &judge());
    EXPECT_FALSE(judge().enabled()) << "the judging stick must not grow by itself";
    EXPECT_FALSE(mainHero().enabled()) << "the classic hero does the walking";
    EXPECT_EQ(stickEnd().tag(), "stickend");
    EXPECT_EQ(engine.mainCamera()->gameObject().name(), "Main Camera");
}

// A pillar made during the run keeps its standing point first and its stick
// foot second, at its right edge on the walking line, whatever its width.
TEST_F(ClassicSceneTest, NewPillarsKeepTheirPointsInOrder) {
    manager().playermoves = 1;
    for (int i = 0; i < 20; ++i) {
        manager().generatenextcube();
        GameObject& p = *manager().nextcube;
        frames(1);
        ASSERT_EQ(p.tag(), "Pilar");
        Bounds box = p.getComponent<Sprite>()->worldBounds();
        Vec3 standing = p.transform().child(0)->position();
        Vec3 foot = p.transform().child(1)->position();
        EXPECT_EQ(p.transform().child(0)->gameObject().tag(), "pilarpoint");
        EXPECT_NEAR(standing.x, p.transform().position().x, 1e-4f);
        EXPECT_NEAR(foot.x, box.max.x, 1e-4f);
        EXPECT_NEAR(standing.y, kLine, 1e-4f);
        EXPECT_NEAR(foot.y, kLine, 1e-4f);
        EXPECT_LE(box.max.x - box.min.x, 1.0f + 1e-4f) << "narrow enough for the camera's reach";
    }
}

TEST_F(ClassicSceneTest, StandingHeroMeetsItsPillarAndNotItself) {
    frames(30);
    EXPECT_FALSE(hero().isfailed);
    ASSERT_EQ(hero().hit1.size(), 1u);
    EXPECT_EQ(hero().hit1[0].tag, "Pilar");
    EXPECT_GT(probeLead(), 0.0f) << "ahead of the feet";
}

}  // namespace
}  // namespace pillars::test
