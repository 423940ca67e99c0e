#include "run/TutorialManager.h"

#include "core/MathUtil.h"
#include "engine/Engine.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "prefs/Prefs.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/StickRules.h"

namespace pillars {
namespace {

// The stick is full grown at height scale 1: a release up to there is too
// early, and so is a tap's worth of growth, which drops it like a full one.
constexpr float kFullHeight = 1.0f;
constexpr float kTapHeight = 0.1f;

}  // namespace

void TutorialManager::start() { audio = Ref<SoundSource>(gameObject().getComponent<SoundSource>()); }

void TutorialManager::update() {
    Engine& e = engine();
    Input& input = e.input();
    const StickTouch touch = takeTouch(gameObject(), input);
    if (touch.grow) {
        helpImage->setActive(false);
        growWhileHeld(transform(), e.time().deltaTime(), kFullHeight);
    }
    if (touch.release) {
        float height = transform().localScale().y;
        if (height >= kTapHeight && height <= kFullHeight) {
            stickstand->gameObject().setActive(false);
            tryAgain();
        } else {
            letGoStick(dropped, anim);
            startSequence(changepressedstate());
        }
    }
    if (large) {
        return;
    }
    if (!soundtest) {
        startSequence(soundfallwait());
        soundtest = true;
    }
    // The factor is per frame, on purpose not scaled by the frame time.
    transform().setRotation(slerp(transform().rotation(), fallRotation(), clamp01(dropingspeed)));
}

float TutorialManager::gettargetx() { return landingTarget(engine(), *player, targetx); }

void TutorialManager::tryAgain() {
    helpImage->setActive(true);
    help->setText("Pressed Untill Stretch The Stick through Next Point");
    resetstick(GM->previous1);
}

void TutorialManager::resetstick(const ObjectRef& obj) { standAgain(transform(), obj); }

Task TutorialManager::changepressedstate() {
    co_await waitSeconds(0.2f);
    stickstand->gameObject().setActive(false);
    large = false;
    co_await waitSeconds(0.6f);
    // Judged where the far end lies now: a long frame may have laid the
    // stick down since the frame's start noted it.
    targetx = spriteBounds(gameObject()).max.x;
    GM->checkperfect(targetx);
    float walkTo = gettargetx();
    GM->playermoves += 1;
    if (!player->onpilar) {
        // Short of the pillar there is nothing to walk to and nothing learnt
        // yet: the hero stays, the stick stands again for another go.
        player->havetarget = false;
        tryAgain();
        co_return;
    }
    player->targetx = walkTo;
    help->setText("Well Done, Now Lets Play the Game");
    const std::int32_t before = GM->socre;
    co_await waitSeconds(2.0f);
    // Only a crossing that reaches the pillar finishes the tutorial: a hero
    // flipped into its side falls, and the fail panel has the last word.
    while (player.alive() && player->havetarget && !player->isfaling) {
        co_await nextFrame();
    }
    if (!player.alive() || player->isfaling || player->runEnded() || GM->socre <= before) {
        co_return;
    }
    StartBtn->setActive(true);
}

Task TutorialManager::soundfallwait() {
    co_await waitSeconds(0.1f);
    audio->playOneShot(flstick, 1.0f);
}

void TutorialManager::LetsStart() {
    Prefs prefs(engine().preferences());
    prefs.writeInt(keys::First, 1);
    prefs.save();
    engine().loadScene("play");
}

void TutorialManager::Home() { engine().loadScene("mainmenu"); }

}  // namespace pillars
