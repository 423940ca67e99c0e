#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Random.h"
#include "engine/Input.h"
#include "engine/Ref.h"

namespace pillars {

class Engine;
class TutorialManager;
class genratestick;

// Plays the run like a good player: holds just long enough for the stick to
// land on the next pillar (now and then aiming at the perfect window), flips
// under the bones in a gap and back before the next pillar, revives with
// bones when it has three, else asks for a video one time in two (if one is
// ready) and declines otherwise, and starts a new run when
// one has ended. It misses a pillar with probability 1 - skill. It draws on
// a random stream of its own, seeded apart from the game's: a seed gives the
// same play every time, and a recording of it replays the same game.
// In the classic run it only has the stick to judge by: it holds until the
// stick's end lands where the classic hero's probe will find the next pillar.
// In the main menu it presses play; in the tutorial it grows the stick to
// full height, lets go and presses start.
//
// With a pause injector it also pauses the run at random moments (the back
// key, also in the middle of a hold), now and then taps the pause panel, and
// resumes after a random while (the Resume button), letting go of a hold
// before and taking it up again after. The injector draws on a stream of its
// own, so the play itself is the same with and without it; only moments at
// which a pause cannot change what the player does next are chosen.
class Autoplayer : public InputBackend {
public:
    explicit Autoplayer(Engine& engine, float skill = 0.95f, std::uint64_t seed = 1)
        : engine_(engine),
          skill_(skill),
          random_(seed ^ 0x9e3779b97f4a7c15ULL),
          pauseRandom_(seed ^ 0x5851f42d4c957f2dULL) {}

    void poll(Input& input, std::uint64_t frame) override;

    int runsStarted() const { return runs_; }

    // The chance, in each frame the run could be paused, that it is (0 to 1;
    // 0, the default, never pauses).
    void setPauseChance(double chance) { pauseChance_ = chance; }
    int pausesMade() const { return pauses_; }

private:
    enum class PauseStep { None, Pausing, Paused, Resuming };

    void play(Input& input);
    // The injector's turn while its pause is on: true when the player must
    // not act in this frame.
    bool whilePaused(Input& input);
    void maybePause(Input& input);
    // Frames of growth the run's stick has had in the hold under way.
    int grownFrames();

    // The scene's components, found once per scene load: a search of the
    // whole scene each frame would cost more than the game itself.
    template <class T>
    T* cached();

    void press(Input& input, Vec2 at = {0.5f, 0.5f});
    void release(Input& input, Vec2 at = {0.5f, 0.5f});
    bool clickButton(Input& input, const std::string& name);
    // The frames of this length that `seconds` take, at least one.
    int framesFor(float seconds) const;
    // While the run is `over`, waits a second and then starts the next one;
    // returns `over`.
    bool restartWhenOver(bool over);
    // Presses to grow a stick by `length` at `perFrame` a frame: held for the
    // frames that takes, at least the one of the press, and let go at once
    // after a one-frame hold. Returns the frames held, or 0 when let go at once.
    int holdToGrow(Input& input, float length, float perFrame);
    void pollClassic(Input& input, genratestick& stick);
    void pollTutorial(Input& input, TutorialManager& tutorial);

    Engine& engine_;
    float skill_;
    Random random_;
    // Each class at a place of its own (`kFoundSlot` in the source), found
    // at its first question after each scene load: a search of a list of the
    // classes found had cost a tenth of the autoplayer's frame.
    struct Found {
        std::uint32_t loads = ~0u;
        Ref<Component> component;
    };
    static constexpr std::size_t kFoundClasses = 7;
    std::array<Found, kFoundClasses> found_{};
    // Frames left to hold the touch; -1 when not holding.
    int holdLeft_ = -1;
    // Frames to wait before acting again (a click takes effect next frame).
    int cooldown_ = 0;
    int failedFrames_ = 0;
    int runs_ = 0;
    // The revive offer on screen has had its one chance of a video.
    bool videoAsked_ = false;
    // A hold of the run's stick lasts until it has grown this many frames
    // (counted on the stick, so that a pause in the middle changes nothing).
    int holdGrowth_ = 0;
    float growthPerFrame_ = 0.0f;
    int heldPolls_ = 0;

    Random pauseRandom_;
    double pauseChance_ = 0.0;
    PauseStep pause_ = PauseStep::None;
    int pauseLeft_ = 0;
    int resumeWait_ = 0;
    // The hold was let go to press Resume, and is taken up again after.
    bool holdAgain_ = false;
    int pauses_ = 0;
};

}  // namespace pillars
