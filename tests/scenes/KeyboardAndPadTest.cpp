// Every screen by the keyboard and by a game controller, played from input
// scripts through the real scenes, against the same screens by touch.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Random.h"
#include "engine/Button.h"
#include "engine/TextLabel.h"
#include "engine/Transform.h"
#include "support/ScriptRun.h"

namespace pillars::test {
namespace {

std::string sceneOf(ScriptRun& run) { return run.engine().activeScene()->name; }

std::string focusedName(ScriptRun& run) {
    const Button* b = run.engine().focus().shown();
    return b != nullptr ? b->gameObject().name() : "-";
}

// A confirming key on the main menu presses play, just as a click does: the
// same scene follows, with the same log line for line.
TEST(KeyboardAndPadTest, ReturnOnAFreshMainMenuStartsTheGameAsClickingPlayDoes) {
    const ScriptRunSetup fresh{.scene = "mainmenu", .freshStore = true};
    // One session at a time: each hears the log while it lives.
    std::vector<std::string> clickedLog;
    {
        ScriptRun clicked(fresh);
        clicked.play("0.50 click playbuttonclick\n", 3.0);
        EXPECT_EQ(sceneOf(clicked), "tutorial");
        clickedLog = clicked.log();
    }
    for (const char* confirm : {"key Return", "key Space", "pad a", "pad start"}) {
        ScriptRun pressed(fresh);
        pressed.play("0.50 " + std::string(confirm) + "\n", 3.0);
        EXPECT_EQ(sceneOf(pressed), "tutorial") << confirm;
        EXPECT_EQ(pressed.log(), clickedLog) << confirm;
    }
}

// Each screen reached and used without a pointer, once by keys and once by
// the pad: where the walk ends, and which control has the focus there.
TEST(KeyboardAndPadTest, EveryScreenCanBeWalkedByKeysAndByPad) {
    struct Case {
        const char* name;
        const char* scene;
        const char* keys;
        const char* pad;
        const char* shownAfter;  // an object open at the end ("" for none)
        const char* sceneAfter;
        const char* focusAfter;
    };
    const Case cases[] = {
        {"modes, then the third run", "mainmenu",
         "0.5 key Down\n0.6 key Down\n0.7 key Return\n1.0 key Down\n1.1 key Down\n1.2 key Return\n",
         "0.5 pad dpdown\n0.6 pad dpdown\n0.7 pad a\n1.0 pad dpdown\n1.1 pad dpdown\n1.2 pad a\n", "",
         "play-swift", "-"},
        {"the store and back", "mainmenu",
         "0.5 key Tab\n0.6 key Tab\n0.7 key Tab\n0.8 key Return\n1.0 key Return\n",
         "0.5 pad dpdown\n0.6 pad dpdown\n0.7 pad dpdown\n0.8 pad a\n1.0 pad a\n", "mainpanel", "mainmenu",
         "Storebtn"},
        {"daily rewards, then closed", "mainmenu",
         "0.5 key Down\n0.6 key Down\n0.7 key Down\n0.8 key Down\n0.9 key Return\n1.2 key Return\n",
         "0.5 pad dpdown\n0.6 pad dpdown\n0.7 pad dpdown\n0.8 pad dpdown\n0.9 pad a\n1.2 pad a\n",
         "mainpanel", "mainmenu", "RewardBtn"},
        {"the exit question, answered no", "mainmenu",
         "0.5 key Escape\n0.8 key Left\n0.9 key Right\n1.0 key Return\n",
         "0.5 pad b\n0.8 pad dpleft\n0.9 pad dpright\n1.0 pad a\n", "mainpanel", "mainmenu",
         "playbuttonclick"},
        {"the exit question, with Shift+Tab", "mainmenu",
         "0.5 key Backspace\n0.9 key-down Shift\n1.0 key Tab\n1.1 key-up Shift\n",
         "0.5 pad back\n0.8 pad dpright\n1.0 pad dpleft\n", "exitpanel", "mainmenu", "yesbuttonclick"},
        {"pause, then resume", "play", "0.5 key Escape\n0.8 key Return\n", "0.5 pad b\n0.8 pad a\n", "",
         "play", "-"},
        {"pause, then home", "play", "0.5 key Escape\n0.8 key Left\n0.9 key Left\n1.0 key Return\n",
         "0.5 pad b\n0.8 pad dpleft\n0.9 pad dpleft\n1.0 pad a\n", "", "mainmenu", "-"},
        {"the pause panel by the back key", "play", "0.5 key Escape\n", "0.5 pad b\n", "exitpanel", "play",
         "nobuttonclick"},
        {"the tutorial's home by the back key", "tutorial", "0.5 key Escape\n", "0.5 pad b\n", "", "mainmenu",
         "-"},
        {"the tutorial, then its start", "tutorial", "0.5 key-down Return\n3.5 key-up Return\n9 key Return\n",
         "0.5 pad-down a\n3.5 pad-up a\n9 pad a\n", "", "play", "-"},
        {"the revive offer declined, then home from the fail panel", "play",
         "0.5 key Return\n4 key Down\n4.1 key Down\n4.2 key Down\n4.3 key Return\n6 key Right\n6.1 key "
         "Right\n"
         "6.2 key Return\n",
         "0.5 pad a\n4 pad dpdown\n4.1 pad dpdown\n4.2 pad dpdown\n4.3 pad a\n6 pad dpright\n6.1 pad "
         "dpright\n"
         "6.2 pad a\n",
         "", "mainmenu", "-"},
        {"the classic run's pause", "classic", "0.5 key Escape\n0.8 key Return\n", "0.5 pad b\n0.8 pad a\n",
         "", "classic", "-"},
    };
    for (const Case& c : cases) {
        for (const char* script : {c.keys, c.pad}) {
            ScriptRun run(ScriptRunSetup{.scene = c.scene});
            run.play(script, 10.0);
            std::string where = std::string(c.name) + (script == c.keys ? " by keys" : " by pad");
            EXPECT_EQ(sceneOf(run), c.sceneAfter) << where;
            if (*c.shownAfter != '\0') {
                EXPECT_TRUE(run.shown(c.shownAfter)) << where;
            }
            if (std::string(c.sceneAfter) == c.scene) {
                EXPECT_EQ(focusedName(run), c.focusAfter) << where;
            }
        }
    }
}

// While the run or the lesson is played, an arrow, Tab or a d-pad press
// focuses nothing: the confirm after it is still the touch, and the corner
// buttons (pause, home) are not pressed by it.
TEST(KeyboardAndPadTest, AStrayArrowOrTabLeavesTheConfirmToTheTouch) {
    struct Stray {
        const char* script;
        const char* confirmDown;
        const char* confirmUp;
    };
    const Stray strays[] = {
        {"0.5 key Up\n", "key-down Space", "key-up Space"},
        {"0.5 key Tab\n", "key-down Return", "key-up Return"},
        {"0.5 key-down Shift\n0.55 key Tab\n0.6 key-up Shift\n", "key-down Space", "key-up Space"},
        {"0.5 key Right\n0.55 key Left\n", "key-down Space", "key-up Space"},
        {"0.5 pad dpup\n", "pad-down a", "pad-up a"},
        {"0.5 pad dpright\n", "pad-down a", "pad-up a"},
    };
    for (const char* scene : {"play", "tutorial", "classic"}) {
        for (const Stray& s : strays) {
            ScriptRun run(ScriptRunSetup{.scene = scene});
            run.play(std::string(s.script) + "0.8 " + s.confirmDown + "\n1.3 " + s.confirmUp + "\n", 1.25);
            std::string where = std::string(scene) + " after " + s.script;
            EXPECT_EQ(focusedName(run), "-") << where;
            EXPECT_EQ(sceneOf(run), scene) << where;
            EXPECT_FALSE(run.shown("exitpanel")) << where << ": not paused";
            std::string stick = std::string(scene) == "tutorial" ? "tutorialstick" : "stick";
            GameObject* grown = run.engine().findObject(stick);
            ASSERT_NE(grown, nullptr) << where;
            EXPECT_GT(grown->transform().localScale().y, 0.3f)
                << where << ": the held confirm grows the stick";
        }
    }
}

// A panel opened by a key or the pad shows its focus within two frames,
// before any arrow; closed, it gives the focus back to the button that
// opened it.
TEST(KeyboardAndPadTest, APanelOpenedByKeyShowsItsFocusAndClosedReturnsItToTheOpener) {
    struct Case {
        const char* name;
        const char* scene;
        const char* script;
        double until;
        const char* focusAfter;
    };
    const Case cases[] = {
        {"the exit question", "mainmenu", "0.5 key Escape\n", 0.54, "nobuttonclick"},
        {"the exit question by pad", "mainmenu", "0.5 pad b\n", 0.54, "nobuttonclick"},
        {"the pause panel", "play", "0.5 key Escape\n", 0.54, "nobuttonclick"},
        {"the pause panel by pad", "play", "0.5 pad b\n", 0.54, "nobuttonclick"},
        {"the tutorial's start", "tutorial", "0.5 key-down Space\n3.5 key-up Space\n", 6.4, "LetsStart"},
        {"the modes, opened and closed", "mainmenu",
         "0.5 key Down\n0.6 key Down\n0.7 key Return\n1.0 key-down Shift\n1.1 key Tab\n1.2 key-up "
         "Shift\n1.3 key Return\n",
         1.4, "StartBtn"},
        {"the store, opened and closed", "mainmenu",
         "0.5 pad dpdown\n0.6 pad dpdown\n0.7 pad dpdown\n0.8 pad a\n1.0 pad a\n", 1.1, "Storebtn"},
        {"the exit question over the store", "mainmenu",
         "0.5 key Tab\n0.6 key Tab\n0.7 key Tab\n0.8 key Return\n1.0 key Escape\n1.2 key Return\n", 1.3,
         "Storeback"},
    };
    for (const Case& c : cases) {
        ScriptRun run(ScriptRunSetup{.scene = c.scene});
        run.play(c.script, c.until);
        EXPECT_EQ(focusedName(run), c.focusAfter) << c.name;
    }
}

// The first screens' hints name what the player holds: a finger, Space,
// or the pad's A, as the player last pressed the menu's play with it, and
// anew when the player changes hands.
TEST(KeyboardAndPadTest, HintsNameTheKeyOrButtonInUse) {
    struct Case {
        bool returning;  // past the lesson: play leads to the run
        const char* script;
        const char* object;
        const char* hint;
    };
    const Case cases[] = {
        {false, "0.5 tap 0.5 0.475\n", "help", "Hold anywhere until the stick stops growing, then let go"},
        {false, "0.5 key Return\n", "help", "Hold Space until the stick stops growing, then let go"},
        {false, "0.5 pad a\n", "help", "Hold A until the stick stops growing, then let go"},
        {false, "0.5 key Return\n1.5 pad dpup\n", "help",
         "Hold A until the stick stops growing, then let go"},
        {true, "0.5 tap 0.5 0.475\n", "helptext", "Hold to grow the stick, let go to drop it"},
        {true, "0.5 key Space\n", "helptext", "Hold Space to grow the stick, let go to drop it"},
        {true, "0.5 pad start\n", "helptext", "Hold A to grow the stick, let go to drop it"},
    };
    for (const Case& c : cases) {
        ScriptRun run(ScriptRunSetup{.scene = "mainmenu", .freshStore = !c.returning});
        run.play(c.script, 2.0);
        GameObject* hint = run.engine().findObject(c.object);
        ASSERT_NE(hint, nullptr) << c.script;
        EXPECT_EQ(hint->getComponent<TextLabel>()->text(), c.hint) << c.script;
    }
}

// A key or the pad's a held in a run is a held touch: the stick grows for
// exactly as long, falls the same, and the run logs the same, whenever the
// hold begins and however long it lasts.
TEST(KeyboardAndPadTest, AHeldGrowsTheStickExactlyAsAHeldTouch) {
    // The stick's height just after the release, and the log to the end.
    auto played = [](const std::string& script, double releasedAt) {
        ScriptRun run;
        run.play(script, releasedAt + 0.1);
        float height = run.stick().transform().localScale().y;
        run.runUntil(6.0);
        return std::pair{height, run.log()};
    };
    Random random(11);
    for (int round = 0; round < 4; ++round) {
        std::string from = std::to_string(random.range(30, 90) / 60.0);
        double releasedAt = 2.0 + random.range(0, 60) / 60.0;
        std::string to = std::to_string(releasedAt);
        auto touch = played(from + " press\n" + to + " release\n", releasedAt);
        EXPECT_GT(touch.first, 0.5f) << "the stick grew from " << from << " to " << to;
        for (auto [down, up] :
             {std::pair{"pad-down a", "pad-up a"}, std::pair{"key-down Return", "key-up Return"},
              std::pair{"key-down Space", "key-up Space"}}) {
            auto keyed = played(from + " " + down + "\n" + to + " " + up + "\n", releasedAt);
            EXPECT_EQ(keyed.first, touch.first) << down << " from " << from << " to " << to;
            EXPECT_EQ(keyed.second, touch.second) << down << " from " << from << " to " << to;
        }
    }
}

// Awkward moments: the run paused while a key holds the touch, and the
// pause panel opening while the key is still down. The key's release ends
// the touch it began (it presses nothing on the panel), and the next press
// resumes the run.
TEST(KeyboardAndPadTest, APauseMidHoldLeavesTheHeldKeyToTheTouch) {
    for (const char* held : {"key", "pad"}) {
        bool pad = std::string(held) == "pad";
        std::string down = pad ? "pad-down a" : "key-down Return";
        std::string up = pad ? "pad-up a" : "key-up Return";
        std::string back = pad ? "pad b" : "key Escape";
        std::string confirm = pad ? "pad a" : "key Return";
        ScriptRun run;
        run.play("1.00 " + down + "\n1.30 " + back + "\n", 1.6);
        ASSERT_TRUE(run.shown("exitpanel")) << held;
        float paused = run.stick().transform().localScale().y;
        run.play("1.80 " + up + "\n", 2.2);
        EXPECT_TRUE(run.shown("exitpanel")) << held << ": the release pressed nothing";
        EXPECT_EQ(run.stick().transform().localScale().y, paused) << held;
        run.play("2.50 " + confirm + "\n", 2.8);
        EXPECT_FALSE(run.shown("exitpanel")) << held << ": resumed";
        EXPECT_EQ(focusedName(run), "-") << held << ": nothing of the run has the focus";
        run.play("3.00 " + down + "\n3.50 " + up + "\n", 3.6);
        EXPECT_GT(run.stick().transform().localScale().y, paused) << held << ": the key is the touch again";
    }
}

// A confirm that pressed a control is let go after the control was covered
// by a panel: nothing is clicked, as a touch slid off a button clicks
// nothing.
TEST(KeyboardAndPadTest, APanelOpeningWhileTheKeyIsDownTakesNoClick) {
    ScriptRun run(ScriptRunSetup{.scene = "mainmenu"});
    run.play("0.50 key Tab\n0.60 key-down Return\n0.80 key Escape\n1.20 key-up Return\n", 1.5);
    EXPECT_EQ(sceneOf(run), "mainmenu");
    EXPECT_TRUE(run.shown("exitpanel"));
    EXPECT_EQ(focusedName(run), "nobuttonclick") << "the focus moved on to the question's default";
}

}  // namespace
}  // namespace pillars::test
