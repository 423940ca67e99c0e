#include <gtest/gtest.h>

#include "support/ScriptRun.h"

namespace pillars::test {
namespace {

// The hero's fall is heard once, both when it crashes into a pillar and
// when the revive is declined; a run that goes on is silent of it.
TEST(soundmanagerTest, HeroFallIsHeardOnceAtTheEndOfTheRun) {
    struct Case {
        const char* name;
        const char* script;
        std::size_t falls;
    };
    const Case cases[] = {
        {"revive declined", "0.5 press\n0.9 release\n2.5 click failfunction", 1},
        {"run goes on", "0.5 press\n1.7 release", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRun run;
        run.play(c.script, 6.0);
        EXPECT_EQ(run.heard("fall"), c.falls);
    }
}

TEST(soundmanagerTest, CrashIntoAPillarIsHeardWhenTheHeroStartsToFall) {
    ScriptRun run;
    run.play("", 0.5);
    // Sent into the next pillar's side upside down, as a late flip would.
    NEWPLAYER& hero = run.hero();
    Vec3 scale = hero.transform().localScale();
    hero.transform().setLocalScale({scale.x, -scale.y, scale.z});
    hero.onpilar = true;
    hero.targetx = hero.GM->nextcube->transform().position().x;
    hero.havetarget = true;
    for (int i = 0; i < 600 && !hero.isfaling; ++i) {
        run.engine().step(static_cast<float>(ScriptRun::kStep));
    }
    ASSERT_TRUE(hero.isfaling) << "crashed";
    EXPECT_EQ(run.heard("fall"), 1u) << "in the frame of the crash";
    run.play("", 8.0);
    EXPECT_EQ(run.heard("fall"), 1u);
}

}  // namespace
}  // namespace pillars::test
