/*
 * Tests the chooser that, when a screen starts, draws one index and shows the background and the
 * foreground at that place in two lists. The helper builds a new engine for each seed, runs one
 * frame and returns the two picture names, so the cases differ only in the seed and the lists.
 */
#include <set>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "screens/MAINBGRANDOM.h"

namespace pillars::test {
namespace {

// A screen with the two pictures and the chooser, started once per seed.
struct Chosen {
    std::string background;
    std::string foreground;
};

Chosen startWith(std::uint64_t seed, std::vector<std::string> backgrounds,
                 std::vector<std::string> foregrounds) {
    Engine engine(EngineDef{seed});
    engine.scenes().add("screen", 0, [&](Engine& e) {
        GameObject& o = e.createObject();
        // The names set beforehand are in none of the lists, so a picture left alone can be told
        // from a chosen one.
        auto& bg = o.addComponent<Image>("before-bg");
        GameObjectDef def;
        def.parent = &o;
        auto& fg = e.createObject(def).addComponent<Image>("before-fg");
        auto& chooser = o.addComponent<MAINBGRANDOM>();
        // The order counts: the first picture is set from the backgrounds, the second from the
        // foregrounds.
        chooser.bgs = {Ref<Image>(&bg), Ref<Image>(&fg)};
        chooser.bgsprites = backgrounds;
        chooser.forgroundsprite = foregrounds;
    });
    engine.loadSceneNow("screen");
    engine.step(1.0f / 60.0f);
    const auto& chooser = *engine.findFirst<MAINBGRANDOM>();
    return {chooser.bgs[0]->sprite(), chooser.bgs[1]->sprite()};
}

TEST(MAINBGRANDOMTest, ShowsAMatchingPairDrawnAfreshAtEachStart) {
    std::set<std::string> seen;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Chosen c = startWith(seed, {"a", "b", "c"}, {"fa", "fb", "fc"});
        // Pairs go by place, "b" with "fb"; two separate draws would soon break this.
        EXPECT_EQ("f" + c.background, c.foreground) << seed;
        seen.insert(c.background);
    }
    // The seeds are fixed, so this comes out the same on every run.
    EXPECT_EQ(seen.size(), 3u) << "every pair comes up";
}

TEST(MAINBGRANDOMTest, OneEntryIsAlwaysThatPair) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        Chosen c = startWith(seed, {"only"}, {"only-fg"});
        EXPECT_EQ(c.background, "only");
        EXPECT_EQ(c.foreground, "only-fg");
    }
}

TEST(MAINBGRANDOMTest, MissingPicturesLeaveWhatIsShown) {
    log::setStderrEnabled(false);
    LogCapture logs;
    Chosen none = startWith(1, {}, {});
    EXPECT_EQ(none.background, "before-bg");
    EXPECT_EQ(none.foreground, "before-fg");
    // Counted before the next start, which may log lines of its own.
    EXPECT_EQ(logs.lines().size(), 1u);
    Chosen noForeground = startWith(1, {"a"}, {});
    // A missing foreground does not hold back the background.
    EXPECT_EQ(noForeground.background, "a");
    EXPECT_EQ(noForeground.foreground, "before-fg");
    log::setStderrEnabled(true);
}

}  // namespace
}  // namespace pillars::test
