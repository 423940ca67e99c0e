#include "run/NEWSTICK.h"

#include "core/MathUtil.h"
#include "engine/Engine.h"
#include "engine/Sprite.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/StickRules.h"

namespace pillars {

void NEWSTICK::start() { audio = Ref<SoundSource>(gameObject().getComponent<SoundSource>()); }

void NEWSTICK::update() {
    Engine& e = engine();
    Input& input = e.input();
    const StickTouch touch = takeTouch(gameObject(), input);
    if (touch.grow) {
        growWhileHeld(transform(), e.time().deltaTime());
    }
    if (touch.release) {
        letGoStick(dropped, anim);
        startSequence(changepressedstate());
        return;
    }
    // A hold that ended without a release reaching the stick (let go under
    // the pause panel) leaves it standing: it is not growing, so neither is
    // its sound.
    if (touch.ready && !input.primaryHeld() && stickstand->gameObject().activeSelf()) {
        stickstand->gameObject().setActive(false);
    }
    if (large) {
        return;
    }
    if (!soundtest) {
        startSequence(soundfallwait());
        soundtest = true;
    }
    // The factor is per frame, on purpose not scaled by the frame time; but
    // one step per moment of game time. A pause that comes in the middle of
    // a frame (the back key) leaves the stick one step ahead of the frame
    // that resumes it, in which no time passes: that frame takes no step.
    const double now = e.time().time();
    if (now > lastFall_) {
        lastFall_ = now;
        transform().setRotation(slerp(transform().rotation(), fallRotation(), clamp01(dropingspeed)));
    }
}

Task NEWSTICK::changepressedstate() {
    co_await waitSeconds(0.2f);
    stickstand->gameObject().setActive(false);
    large = false;
    co_await waitSeconds(0.6f);
    // Judged where the far end lies now: a long frame may have laid the
    // stick down since the frame's start noted it.
    targetx = spriteBounds(gameObject()).max.x;
    GM->checkperfect(targetx);
    player->targetx = gettargetx();
    GM->playermoves += 1;
}

Task NEWSTICK::soundfallwait() {
    co_await waitSeconds(0.1f);
    audio->playOneShot(flstick, 1.0f);
}

float NEWSTICK::gettargetx() { return landingTarget(engine(), *player, targetx); }

void NEWSTICK::resetstick(const ObjectRef& obj) { standAgain(transform(), obj); }

}  // namespace pillars
