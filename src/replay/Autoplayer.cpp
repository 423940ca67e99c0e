#include "replay/Autoplayer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "classic_run/genratestick.h"
#include "classic_run/player.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Sprite.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "run/TutorialManager.h"
#include "run/destroycoin.h"
#include "screens/mainpanelscritp.h"
#include "screens/playpanel.h"

namespace pillars {
namespace {

constexpr float kRestartDelaySeconds = 1.0f;
// A click is a press and a release over two frames, and the scene it loads
// comes a frame later: wait that long before looking again.
constexpr int kClickCooldownFrames = 4;
// The hero's body is half a unit wide; keep this clear of pillars when upside down.
constexpr float kBodyHalfWidth = 0.25f;
constexpr float kFlipMargin = 0.35f;
// After asking for a revive video: its three seconds, the revive three
// seconds after it, and a margin; the offer is only declined after that.
constexpr float kVideoWaitSeconds = 8.0f;
// A hold whose stick stops growing (an ad over the game) ends anyway.
constexpr int kHoldSlackFrames = 120;
// How long an injected pause lasts, in frames, and where it taps the pause
// panel meanwhile: on the dimmed world, off the panel's buttons.
constexpr int kShortestPause = 5;
constexpr int kLongestPause = 90;
constexpr Vec2 kUnderThePanel{0.5f, 0.2f};

Bounds boundsOf(const GameObject& o) { return o.getComponent<Sprite>()->worldBounds(); }

// The place of a class among those given: the count of them when it is none.
template <class T, class... Classes>
consteval std::size_t placeAmong() {
    constexpr bool same[] = {std::is_same_v<T, Classes>...};
    for (std::size_t i = 0; i < sizeof...(Classes); ++i) {
        if (same[i]) {
            return i;
        }
    }
    return sizeof...(Classes);
}

// The place of each class the autoplayer looks for among its found parts.
template <class T>
constexpr std::size_t kFoundSlot = placeAmong<T, Gamemanager1, NEWPLAYER, NEWSTICK, playpanel, genratestick,
                                              TutorialManager, mainpanelscritp>();

}  // namespace

template <class T>
T* Autoplayer::cached() {
    static_assert(kFoundSlot<T> < kFoundClasses, "a class the autoplayer looks for needs a place of its own");
    Found& found = found_[kFoundSlot<T>];
    if (found.loads != engine_.sceneLoads()) {
        found.loads = engine_.sceneLoads();
        found.component = Ref<Component>(engine_.findFirst<T>());
    }
    return static_cast<T*>(found.component.get());
}

int Autoplayer::framesFor(float seconds) const {
    // Waits are in time, whatever the length of a frame (60 Hz before the first).
    float dt = engine_.time().unscaledDeltaTime();
    if (dt <= 0.0f) {
        dt = 1.0f / 60.0f;
    }
    return std::max(1, static_cast<int>(std::lround(seconds / dt)));
}

bool Autoplayer::restartWhenOver(bool over) {
    if (!over) {
        failedFrames_ = 0;
        return false;
    }
    if (++failedFrames_ >= framesFor(kRestartDelaySeconds)) {
        failedFrames_ = 0;
        ++runs_;
        engine_.loadScene(engine_.activeBuildPosition());
    }
    return true;
}

int Autoplayer::holdToGrow(Input& input, float length, float perFrame) {
    int frames = perFrame > 0.0f ? static_cast<int>(std::lround(length / perFrame)) : 0;
    // Held in the frame of the press too, so at least one frame of growth.
    holdLeft_ = std::max(frames, 1) - 1;
    press(input);
    if (holdLeft_ == 0) {
        holdLeft_ = -1;
        release(input);
        return 0;
    }
    return frames;
}

void Autoplayer::press(Input& input, Vec2 at) { input.push(InputEvent::PrimaryDown, at); }

void Autoplayer::release(Input& input, Vec2 at) { input.push(InputEvent::PrimaryUp, at); }

bool Autoplayer::clickButton(Input& input, const std::string& name) {
    Button* b = engine_.findButton(name);
    if (b == nullptr || !b->interactable()) {
        return false;
    }
    Vec2 centre = b->rect().center();
    press(input, centre);
    release(input, centre);
    return true;
}

void Autoplayer::poll(Input& input, std::uint64_t /*frame*/) {
    if (pauseChance_ > 0.0 && whilePaused(input)) {
        return;
    }
    play(input);
    if (pauseChance_ > 0.0) {
        maybePause(input);
    }
}

int Autoplayer::grownFrames() {
    NEWSTICK* stick = cached<NEWSTICK>();
    if (stick == nullptr || growthPerFrame_ <= 0.0f) {
        return holdGrowth_;
    }
    return static_cast<int>(std::lround(stick->transform().localScale().y / growthPerFrame_));
}

bool Autoplayer::whilePaused(Input& input) {
    playpanel* screen = cached<playpanel>();
    GameObject* panel = screen != nullptr ? screen->exitpanel.get() : nullptr;
    if (panel == nullptr || !panel->activeInHierarchy()) {
        if (pause_ == PauseStep::Resuming && holdAgain_) {
            // The hold goes on where the pause cut it.
            holdAgain_ = false;
            pause_ = PauseStep::None;
            press(input);
            return true;
        }
        // Resumed, or the back key found nothing to pause.
        pause_ = PauseStep::None;
        return false;
    }
    switch (pause_) {
        case PauseStep::None:  // paused by someone else: resume it at once
            pauseLeft_ = 0;
            pause_ = PauseStep::Paused;
            break;
        case PauseStep::Pausing:
            ++pauses_;
            pause_ = PauseStep::Paused;
            break;
        case PauseStep::Paused:
            break;
        case PauseStep::Resuming:
            // The click is on its way; one that found no way through is tried again.
            if (++resumeWait_ <= kClickCooldownFrames) {
                return true;
            }
            pause_ = PauseStep::Paused;
            break;
    }
    if (pauseLeft_ > 0) {
        --pauseLeft_;
        if (holdLeft_ < 0 && input.queued() == 0 && pauseRandom_.range(0, 20) == 0) {
            press(input, kUnderThePanel);
            release(input, kUnderThePanel);
        }
        return true;
    }
    if (holdLeft_ >= 0 && !holdAgain_) {
        // One finger: the hold has to let go to press Resume.
        release(input);
        holdAgain_ = true;
        return true;
    }
    if (input.queued() == 0 && clickButton(input, "nobuttonclick")) {
        pause_ = PauseStep::Resuming;
        resumeWait_ = 0;
    }
    return true;
}

void Autoplayer::maybePause(Input& input) {
    if (pause_ != PauseStep::None) {
        return;
    }
    playpanel* screen = cached<playpanel>();
    NEWPLAYER* hero = cached<NEWPLAYER>();
    if (screen == nullptr || !screen->isActiveAndEnabled() || hero == nullptr || hero->isfaling) {
        return;
    }
    GameObject* hud = screen->mainpanel.get();
    if (hud == nullptr || !hud->activeInHierarchy()) {
        return;
    }
    // What the player does in this frame comes before the pause; a touch
    // still queued behind it would land under the pause panel instead.
    if (input.queued() > 1) {
        return;
    }
    // A hold is cut only with growth to come after the resume: the stick
    // must still see a press again before its release.
    if (holdLeft_ >= 0 && (holdGrowth_ == 0 || holdGrowth_ - grownFrames() < 2)) {
        return;
    }
    if (pauseRandom_.range(0.0f, 1.0f) >= static_cast<float>(pauseChance_)) {
        return;
    }
    input.push(InputEvent::BackDown);
    input.push(InputEvent::BackUp);
    pause_ = PauseStep::Pausing;
    pauseLeft_ = pauseRandom_.range(kShortestPause, kLongestPause + 1);
}

void Autoplayer::play(Input& input) {
    if (holdLeft_ >= 0 && holdGrowth_ > 0) {
        if (++heldPolls_ > holdGrowth_ + kHoldSlackFrames || grownFrames() >= holdGrowth_) {
            release(input);
            holdLeft_ = -1;
            holdGrowth_ = 0;
        }
        return;
    }
    if (holdLeft_ >= 0) {
        if (holdLeft_ == 0) {
            release(input);
        }
        --holdLeft_;
        return;
    }
    if (cooldown_ > 0) {
        --cooldown_;
        return;
    }
    if (TutorialManager* tutorial = cached<TutorialManager>()) {
        pollTutorial(input, *tutorial);
        return;
    }
    if (cached<mainpanelscritp>() != nullptr && cached<Gamemanager1>() == nullptr) {
        if (clickButton(input, "playbuttonclick")) {
            cooldown_ = kClickCooldownFrames;
        }
        return;
    }
    if (genratestick* classic = cached<genratestick>()) {
        pollClassic(input, *classic);
        return;
    }
    NEWPLAYER* hero = cached<NEWPLAYER>();
    Gamemanager1* manager = cached<Gamemanager1>();
    NEWSTICK* stick = cached<NEWSTICK>();
    if (manager == nullptr || stick == nullptr) {
        return;
    }

    // The run is over (the hero may already be gone): start the next one.
    GameObject* failPanel = hero != nullptr ? hero->failpanel.get() : nullptr;
    if (restartWhenOver(hero == nullptr || (failPanel != nullptr && failPanel->activeInHierarchy()))) {
        return;
    }
    if (hero->isfaling) {
        return;
    }

    if (GameObject* revive = hero->RevivePanel.get(); revive != nullptr && revive->activeInHierarchy()) {
        if (hero->cherrycount >= 3) {
            clickButton(input, "ReviveWithBones");
        } else if (!videoAsked_ && random_.range(0, 2) == 0 && clickButton(input, "ReviveWithad")) {
            // Whatever the video's end, this offer gets one video only.
            videoAsked_ = true;
            cooldown_ = framesFor(kVideoWaitSeconds);
            return;
        } else {
            clickButton(input, "failfunction");
        }
        videoAsked_ = true;
        cooldown_ = 2;
        return;
    }
    videoAsked_ = false;

    if (hero->havetarget) {
        // Walking: flip under a bone in this gap, and back before the pillar.
        float x = hero->transform().position().x;
        bool upsideDown = hero->transform().localScale().y < 0.0f;
        Bounds next = boundsOf(*manager->nextcube);
        // The nearest bone ahead in this gap; bones passed over stay behind.
        float boneX = 1e9f;
        for (GameObject* o : engine_.objects()) {
            // Bones are tagged so: the tag spares a search of every object's
            // components, which cost more than the rest of the frame.
            if (o->activeInHierarchy() && o->compareTag("coin") &&
                o->getComponent<destroycoin>() != nullptr) {
                float bx = o->transform().position().x;
                if (bx > x && bx < next.min.x && bx < boneX) {
                    boneX = bx;
                }
            }
        }
        bool boneAhead = boneX < 1e9f;
        float standingEdge = stick->transform().position().x + 0.1f;
        if (!upsideDown && boneAhead && hero->onpilar && x - kBodyHalfWidth > standingEdge + 0.05f &&
            boneX + kBodyHalfWidth + kFlipMargin < next.min.x && hero->canflip) {
            press(input);
            release(input);
            cooldown_ = 2;
        } else if (upsideDown && (!boneAhead || x + kBodyHalfWidth + kFlipMargin >= next.min.x)) {
            press(input);
            release(input);
            cooldown_ = 2;
        }
        return;
    }

    // Ready for a turn: a fresh stick at the edge, the hero standing.
    if (!stick->large || stick->transform().localScale().y != 0.0f) {
        return;
    }
    Bounds next = boundsOf(*manager->nextcube);
    Random& random = random_;
    float aim = 0.0f;
    if (random.range(0.0f, 1.0f) > skill_) {
        aim = random.range(0, 2) == 0 ? next.min.x - random.range(0.3f, 1.0f)
                                      : next.max.x + random.range(0.3f, 1.5f);
    } else if (random.range(0, 4) == 0) {
        aim = manager->nextcube->transform().position().x;
    } else {
        float margin = std::min(0.15f, (next.max.x - next.min.x) / 4.0f);
        aim = random.range(next.min.x + margin, next.max.x - margin);
    }
    float base = stick->transform().position().x;
    float perFrame = engine_.time().unscaledDeltaTime() * stick->sclaingspeed;
    if (int frames = holdToGrow(input, aim - base, perFrame); frames > 0) {
        holdGrowth_ = frames;
        growthPerFrame_ = perFrame;
        heldPolls_ = 0;
    }
}

void Autoplayer::pollTutorial(Input& input, TutorialManager& tutorial) {
    if (GameObject* start = tutorial.StartBtn.get(); start != nullptr && start->activeInHierarchy()) {
        if (clickButton(input, start->name())) {
            cooldown_ = kClickCooldownFrames;
        }
        return;
    }
    // Its one stick, held until it has stopped growing just past full height.
    if (!tutorial.large || tutorial.transform().localScale().y != 0.0f) {
        return;
    }
    float perFrame = engine_.time().unscaledDeltaTime() * tutorial.sclaingspeed;
    int frames = perFrame > 0.0f ? static_cast<int>(std::ceil(1.0f / perFrame)) + 2 : 1;
    holdLeft_ = frames - 1;
    press(input);
}

void Autoplayer::pollClassic(Input& input, genratestick& stick) {
    Gamemanager1* manager = cached<Gamemanager1>();
    if (manager == nullptr) {
        return;
    }
    player* hero = manager->Player.get();
    if (restartWhenOver(hero == nullptr || hero->isfailed)) {
        return;
    }

    // Ready for a turn: a fresh stick, the hero standing.
    Transform* end = stick.transform().child(0);
    if (!stick.large || stick.transform().localScale().y != 0.0f || hero->movetarget.alive() ||
        end == nullptr) {
        return;
    }
    // The hero walks to the stick's end with its probe a little ahead: the
    // end must reach the pillar, and the probe must still find it there.
    float probeLead = hero->raycaster->transform().position().x - hero->transform().position().x;
    Bounds next = boundsOf(*manager->nextcube);
    float low = next.min.x;
    float high = next.max.x - probeLead;
    Random& random = random_;
    float aim = 0.0f;
    if (random.range(0.0f, 1.0f) > skill_) {
        aim = random.range(0, 2) == 0 ? low - random.range(0.3f, 1.0f) : high + random.range(0.3f, 1.5f);
    } else {
        float margin = std::min(0.1f, (high - low) / 4.0f);
        aim = random.range(low + margin, high - margin);
    }
    // The end point sits at the sprite's top: its local height is the length
    // per unit of height scale.
    float perFrame = engine_.time().unscaledDeltaTime() * stick.sclaingspeed * end->localPosition().y;
    float base = stick.transform().position().x;
    holdToGrow(input, aim - base, perFrame);
}

}  // namespace pillars
