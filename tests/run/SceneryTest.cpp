/*
 * Checks the moving and fading parts around the hero: camera, hint, foreground strip, background,
 * pillars and popup. Each case finds the object in the loaded scene or builds one, changes a field
 * or position, and compares the result after a counted number of frames at 60 a second. Several of
 * these scripts come to rest or start switched off, so the cases also check what sets them going
 * again.
 */
#include <cmath>
#include <cstring>

#include "engine/Image.h"
#include "engine/MeshRenderer.h"
#include "run/backgroundimagemove.h"
#include "run/fadeoutscript.h"
#include "run/offsetscript.h"
#include "run/pilarscript.h"
#include "support/RunFixture.h"

namespace pillars::test {
namespace {

using SceneryTest = RunTest;

TEST_F(SceneryTest, CameraGlidesToItsTargetAndMainCameraKeepsDepthMinusTen) {
    GameObject* cam = engine.findObject("Main Camera");
    ASSERT_NE(cam, nullptr);
    auto* follow = cam->getComponent<CamerMove>();
    // A value the main camera must not keep: both its depth and this field are expected back at
    // -10. The second follower below shows that other objects do keep their own zpos.
    follow->zpos = 7.0f;
    follow->targetx = cam->transform().position().x + 4.0f;
    float y = cam->transform().position().y;
    frames(15);  // 8 units a second: 2 units in a quarter second
    EXPECT_NEAR(follow->targetx - cam->transform().position().x, 2.0f, 1e-3f);
    EXPECT_EQ(cam->transform().position().z, -10.0f);
    EXPECT_EQ(follow->zpos, -10.0f);
    EXPECT_EQ(cam->transform().position().y, y);
    frames(60);
    EXPECT_FLOAT_EQ(cam->transform().position().x, follow->targetx);

    GameObjectDef def;
    def.name = "follower";
    def.position = {0, 1, 0};
    auto& other = engine.createObject(def).addComponent<CamerMove>();
    other.zpos = 3.0f;
    // At 100 units a second a frame covers about 1.67, so the 3 units of depth are closed within
    // two frames.
    other.speed = 100.0f;
    frames(2);
    EXPECT_EQ(other.transform().position().z, 3.0f);
    other.speed = 0.0f;
    other.targetx = 50.0f;
    frames(5);
    EXPECT_EQ(other.transform().position().x, 0.0f) << "speed 0 stays";
}

// A follower at rest on its target is left alone; whatever moves the target
// on (along, or in depth) sets it gliding again, and so does being moved off.
TEST_F(SceneryTest, AFollowerAtRestGlidesAgainWhenItsTargetMovesOrItIsMoved) {
    GameObjectDef def;
    def.name = "follower";
    def.position = {1, 1, 0};
    auto& follow = engine.createObject(def).addComponent<CamerMove>();
    follow.targetx = 1.0f;
    follow.speed = 6.0f;  // a tenth of a unit a frame
    frames(2);
    ASSERT_EQ(follow.transform().position(), (Vec3{1, 1, 0}));
    struct Change {
        const char* name;
        float targetx;
        float zpos;
        Vec3 movedTo;  // where it is put by hand first
    };
    // Each row starts from a follower at rest and changes one thing: its x target, its depth
    // target, its own position, or just the sign of a zero. The third keeps the targets of the
    // second, so being moved is all there is to notice.
    const Change changes[] = {
        {"the target along", 1.5f, 0.0f, {1, 1, 0}},
        {"the target in depth", 1.5f, -0.5f, {1.5f, 1, 0}},
        {"moved off its target", 1.5f, -0.5f, {1.0f, 1, -0.5f}},
        {"a zero's sign", 1.5f, -0.0f, {1.5f, 1, 0.0f}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        follow.transform().setPosition(c.movedTo);
        follow.targetx = c.targetx;
        follow.zpos = c.zpos;
        frames(1);
        Vec3 now = follow.transform().position();
        // Compared byte by byte because 0.0 == -0.0 is true. In the last row the step from one to
        // the other would not show up in an ordinary comparison.
        EXPECT_NE(std::memcmp(&now, &c.movedTo, sizeof now), 0) << "one step on its way";
        // The longest way is 0.5, five frames at 0.1 each, so the follower is at rest again well
        // before the next row.
        frames(30);
        now = follow.transform().position();
        EXPECT_EQ(now, (Vec3{c.targetx, 1, c.zpos}));
        EXPECT_EQ(std::signbit(now.z), std::signbit(c.zpos)) << "the target's own bits";
    }
}

TEST_F(SceneryTest, HintFadesByATwelfthAFrameAndGoesAtFiveHundredths) {
    TextLabel* hint = hero().helptext.get();
    ASSERT_NE(hint, nullptr);
    // The fade destroys the label at its end, so the handle is what is asked afterwards; hint is
    // not to be used past that frame.
    ObjectRef hintObject(&hint->gameObject());
    auto* fade = hint->gameObject().getComponent<fadeoutscript>();
    EXPECT_FALSE(fade->enabled()) << "starts switched off";
    fade->setEnabled(true);
    // (11/12)^34 is 0.0519, still above the limit, and one more frame gives 0.0476. The 35th frame
    // is therefore the one that removes the hint.
    frames(34);
    ASSERT_TRUE(hintObject.alive());
    EXPECT_NEAR(hint->color().a, std::pow(11.0f / 12.0f, 34.0f), 1e-4f);
    EXPECT_GT(hint->color().a, 0.05f);
    frames(1);
    EXPECT_FALSE(hintObject.alive());
}

TEST_F(SceneryTest, HeroStartsTheHintFadingWhenItFirstWalks) {
    hero().targetx = hero().transform().position().x + 0.3f;
    hero().onpilar = false;
    hero().havetarget = true;
    frames(1);
    EXPECT_TRUE(hero().helptext->gameObject().getComponent<fadeoutscript>()->enabled());
    EXPECT_TRUE(hero().ofsetscript->enabled()) << "the foreground scrolls while walking";
}

TEST_F(SceneryTest, ForegroundScrollsOnlyWhileSwitchedOnAndNeverWraps) {
    auto* strip = engine.findFirst<offsetscript>();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->enabled()) << "prepared and switched off at start";
    strip->setEnabled(true);
    frames(60);
    EXPECT_NEAR(strip->offset, 0.01f, 1e-5f);
    EXPECT_NEAR(strip->rend->material().textureOffset("_MainTex").x, 0.01f, 1e-5f);
    // An offset wrapped into one picture width would drop to near 0 here. A frame adds about
    // 0.00017, more than the gap between floats near 1000, so the sum does grow.
    strip->offset = 1000.0f;
    frames(1);
    EXPECT_GT(strip->rend->material().textureOffset("_MainTex").x, 1000.0f);
}

TEST_F(SceneryTest, BackgroundIsOneOfThePicturesChosenByTheSeed) {
    auto* bg = engine.findFirst<backgroundimagemove>();
    ASSERT_NE(bg, nullptr);
    ASSERT_FALSE(bg->backgroundarray.empty());
    // The index is static and so not tied to one background object. It has to lie within the array
    // before it is used to look up the expected picture.
    EXPECT_GE(backgroundimagemove::rand, 0);
    EXPECT_LT(backgroundimagemove::rand, static_cast<int>(bg->backgroundarray.size()));
    EXPECT_EQ(bg->background->sprite(),
              bg->backgroundarray[static_cast<std::size_t>(backgroundimagemove::rand)]);
}

TEST_F(SceneryTest, PillarReturnsToItsHeightATenthAFrame) {
    GameObject& pillar = *manager().nextcube;
    // From -0.25 the pillar goes to -0.15, then -0.05, and the third step covers just the 0.05
    // that is left, so it ends on 0 without overshooting.
    pillar.transform().setPosition({pillar.transform().position().x, -0.25f, 0});
    frames(1);
    EXPECT_NEAR(pillar.transform().position().y, -0.15f, 1e-5f);
    frames(2);
    EXPECT_FLOAT_EQ(pillar.transform().position().y, 0.0f);

    // Left alone while at rest; knocked out of place again, it comes back again.
    frames(3);
    EXPECT_FLOAT_EQ(pillar.transform().position().y, 0.0f);
    pillar.transform().setPosition({pillar.transform().position().x, 0.25f, 0});
    frames(1);
    EXPECT_NEAR(pillar.transform().position().y, 0.15f, 1e-5f);
    frames(2);
    EXPECT_FLOAT_EQ(pillar.transform().position().y, 0.0f);
}

TEST_F(SceneryTest, PerfectPopupHidesItselfAfterASecond) {
    GameObject& popup = *manager().perfecttext;
    popup.setActive(true);
    // 0.9 s and then 1.1 s in total lie on either side of the one second, which runs from the
    // activation above.
    seconds(0.9f);
    EXPECT_TRUE(popup.activeSelf());
    seconds(0.2f);
    EXPECT_FALSE(popup.activeSelf());
}

}  // namespace
}  // namespace pillars::test
