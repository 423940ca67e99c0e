#include <ostream>

#include <gtest/gtest.h>

#include "engine/Transform.h"
#include "support/ScriptRun.h"

namespace pillars::test {
namespace {

// What a player could tell about the run at a moment.
struct RunState {
    int score = 0;
    int moves = 0;
    std::size_t perfects = 0;
    bool heroGone = false;
    float heroX = 0.0f;
    bool upsideDown = false;
    bool walking = false;
    bool falling = false;
    bool reviveOffered = false;
    bool failed = false;
    bool stickReady = false;
    bool stickDropped = false;
    float stickHeight = 0.0f;
    float stickAngle = 0.0f;

    friend bool operator==(const RunState&, const RunState&) = default;
    friend std::ostream& operator<<(std::ostream& os, const RunState& s) {
        return os << "score " << s.score << " moves " << s.moves << " perfects " << s.perfects
                  << (s.heroGone ? " hero gone" : "") << " hero x " << s.heroX
                  << (s.upsideDown ? " upside down" : "") << (s.walking ? " walking" : "")
                  << (s.falling ? " falling" : "") << (s.reviveOffered ? " revive offered" : "")
                  << (s.failed ? " failed" : "") << " stick " << (s.stickReady ? "ready" : "down")
                  << (s.stickDropped ? " dropped" : "") << " height " << s.stickHeight << " angle "
                  << s.stickAngle;
    }
};

RunState stateOf(ScriptRun& run) {
    RunState s;
    s.score = run.manager().socre;
    s.moves = run.manager().playermoves;
    s.perfects = run.logged("perfect");
    // The hero goes 2 s after its run has ended.
    if (const NEWPLAYER* hero = run.engine().findFirst<NEWPLAYER>()) {
        s.heroX = hero->transform().position().x;
        s.upsideDown = hero->transform().localScale().y < 0.0f;
        s.walking = hero->havetarget;
        s.falling = hero->isfaling;
    } else {
        s.heroGone = true;
    }
    s.reviveOffered = run.shown("RevivePanel");
    s.failed = run.shown("failpanel");
    NEWSTICK& stick = run.stick();
    s.stickReady = stick.large;
    s.stickDropped = stick.dropped;
    s.stickHeight = stick.transform().localScale().y;
    s.stickAngle = stick.transform().rotation().angleZ();
    return s;
}

struct PauseCase {
    const char* name;
    // The player's part, all of it before the pause.
    const char* play;
    // The pause, what happens under the pause panel, and the resume.
    const char* pause;
    double pauseSeconds;
    double lookAt;
};

// The same turn with and without a pause in it ends the same, the pause
// only putting everything off by its length.
TEST(playpanelResumeTest, ResumeGivesBackTheRunAsItWasPaused) {
    const PauseCase cases[] = {
        {"idle", "", "1.0 click pausebutton\n2.0 click nobuttonclick", 1.0, 6.0},
        {"mid-walk", "0.5 press\n1.7 release", "3.0 click pausebutton\n4.0 click nobuttonclick", 1.0, 9.0},
        {"kicked", "0.5 press\n1.7 release", "1.75 click pausebutton\n2.5 click nobuttonclick", 0.75, 9.0},
        {"falling", "0.5 press\n1.7 release", "2.0 click pausebutton\n3.0 click nobuttonclick", 1.0, 9.0},
        {"back key mid-walk", "0.5 press\n1.7 release", "3.0 back\n4.0 click nobuttonclick", 1.0, 9.0},
        {"taps under the panel", "0.5 press\n1.7 release",
         "3.0 click pausebutton\n3.3 tap\n3.5 tap 0.1 0.1\n3.7 press\n3.8 release\n4.0 click nobuttonclick",
         1.0, 9.0},
        {"revive offered", "0.5 press\n0.9 release", "2.8 click pausebutton\n3.5 click nobuttonclick", 0.7,
         6.0},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRun reference;
        reference.play(c.play, c.lookAt);
        ScriptRun paused;
        paused.play(std::string(c.play) + "\n" + c.pause, c.lookAt + c.pauseSeconds);
        EXPECT_EQ(stateOf(paused), stateOf(reference));
    }
}

// The back key pauses in the middle of a frame, after the stick has taken
// that frame's step of its fall; the frame that resumes must not take a
// second one. Looked at mid-fall, with a slow fall, frame for frame.
TEST(playpanelResumeTest, BackKeyPauseMidFallResumesTheFallWhereItStood) {
    const double kFrozen = 61.0 / 60.0;  // from the back key's frame to the Resume's release
    ScriptRun reference;
    ScriptRun paused;
    for (ScriptRun* run : {&reference, &paused}) {
        run->play("", 0.1);
        run->stick().dropingspeed = 0.2f;
    }
    reference.play("0.5 press\n1.7 release", 2.1);
    paused.play("0.5 press\n1.7 release\n2.0 back\n3.0 click nobuttonclick", 2.1 + kFrozen);
    ASSERT_GT(reference.stick().transform().rotation().angleZ(), -89.0f) << "still falling";
    EXPECT_EQ(stateOf(paused), stateOf(reference));
}

TEST(playpanelResumeTest, WalkingHeroIsPausedMidWayAndNotFlippedByThePanelsButtons) {
    ScriptRun run;
    run.play("0.5 press\n1.7 release\n3.0 click pausebutton", 3.5);
    ASSERT_TRUE(run.hero().havetarget) << "paused mid-walk";
    RunState paused = stateOf(run);
    EXPECT_FALSE(paused.upsideDown);
    run.play("", 3.9);
    EXPECT_EQ(stateOf(run), paused) << "nothing moves under the panel";
    run.play("4.0 click nobuttonclick", 4.1);
    EXPECT_FALSE(stateOf(run).upsideDown);
    EXPECT_GT(stateOf(run).heroX, paused.heroX) << "walks on from where it stood";
}

TEST(playpanelResumeTest, StickHeldWhenPausedStaysStandingAndGrowsOnWithTheNextHold) {
    ScriptRun run;
    run.play("0.5 press\n1.0 back", 1.1);
    float grown = run.stick().transform().localScale().y;
    ASSERT_GT(grown, 0.5f);
    run.play("1.5 release\n2.0 click nobuttonclick", 5.0);
    EXPECT_EQ(run.manager().playermoves, 0) << "nothing was dropped, so nothing judged";
    EXPECT_TRUE(run.stick().large);
    EXPECT_FALSE(run.stick().dropped);
    EXPECT_EQ(run.stick().transform().localScale().y, grown);
    EXPECT_FALSE(run.shown("RevivePanel"));
    run.play("5.5 press\n5.75 release", 7.0);
    EXPECT_GT(run.stick().transform().localScale().y, grown);
    EXPECT_EQ(run.manager().playermoves, 1);
}

TEST(playpanelResumeTest, PauseSilencesTheGrowingStickAndResumeSoundsItAgain) {
    ScriptRun run;
    run.play("0.5 press", 0.9);
    ASSERT_EQ(run.audio().loopsPlaying(), 1u) << "the growing sound";
    // Let go and paused while the stick is still being kicked over: its
    // sound has a moment left to run.
    run.play("1.0 release\n1.05 back", 1.5);
    EXPECT_EQ(run.audio().loopsPlaying(), 0u);
    run.play("2.0 click nobuttonclick", 2.05);
    EXPECT_EQ(run.audio().loopsPlaying(), 1u);
    run.play("", 2.5);
    EXPECT_EQ(run.audio().loopsPlaying(), 0u) << "and stops when the kick is over";
}

TEST(playpanelResumeTest, LettingGoUnderThePanelStopsTheGrowingSound) {
    ScriptRun run;
    run.play("0.5 press\n1.0 back\n1.5 release\n2.0 click nobuttonclick", 2.5);
    EXPECT_EQ(run.audio().loopsPlaying(), 0u) << "the stick does not grow, so it makes no sound";
}

}  // namespace
}  // namespace pillars::test
