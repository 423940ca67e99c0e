#include "classic_run/genratestick.h"

#include "classic_run/player.h"
#include "core/MathUtil.h"
#include "engine/Engine.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "run/StickRules.h"

namespace pillars {
namespace {

template <class T>
T& required(const GameObject& object, const char* what) {
    T* c = object.getComponent<T>();
    if (c == nullptr) {
        throw MissingObjectError(object.name() + " has no " + what);
    }
    return *c;
}

}  // namespace

void genratestick::update() {
    Engine& e = engine();
    // A touch that began on a button is the button's: the engine hides it.
    const Input& input = e.input();
    if (!manager_) {
        manager_ = e.findFirst<Gamemanager1>();
    }
    const Gamemanager1* manager = manager_.get();
    bool paused = manager != nullptr && manager->gamepaused;
    const StickTouch touch = stickTouch(input, large && !paused, dropped_);
    if (touch.grow) {
        growStick(transform(), anim, e.time().deltaTime(), sclaingspeed);
    }
    if (touch.release) {
        letGoStick(dropped_, anim);
        startSequence(changepressedstate());
    }
    if (large) {
        return;
    }
    // Unlike the main run's stick, the fall is scaled by the frame time.
    transform().setLocalRotation(
        slerp(transform().rotation(), lying_.about(rotationangle), e.time().deltaTime() * dropingspeed));
}

Task genratestick::changepressedstate() {
    co_await waitSeconds(0.2f);
    large = false;
    co_await waitSeconds(0.6f);
    NEWSTICK& judge = required<NEWSTICK>(gameObject(), "NEWSTICK");
    // The judge's far end is noted here, as the stick lies at its judgement,
    // not every frame for a judgement made once a move: nothing moves the
    // stick between the frame's updates and its sequences, and a reset that
    // could (a sequence too) comes only after this move's walk.
    judge.targetx = spriteBounds(gameObject()).max.x;
    float judged = judge.gettargetx();
    required<NEWPLAYER>(*newplayer, "NEWPLAYER").targetx = judged;

    if (auto* manager = engine().findFirst<Gamemanager1>()) {
        // The classic hero is gone 2 s after it failed; a later release
        // still counts as a move.
        if (player* hero = manager->Player.get()) {
            Transform* end = transform().child(0);
            if (end == nullptr) {
                throw MissingObjectError(gameObject().name() + " has no end point");
            }
            hero->movetarget = ObjectRef(&end->gameObject());
        }
        manager->playermoves += 1;
    }
}

void genratestick::resetstick(Vec2 position) {
    large = true;
    dropped_ = false;
    transform().setEulerAngles({0, 0, 0});
    transform().setLocalScale({0.03f, 0.0f, 1.0f});
    transform().setPosition({position.x, position.y, 4.0f});
}

}  // namespace pillars
