/*
 * Ties the stick's kept state to the shared stick rules.
 */
#include "run/RunStickParts.h"

#include "engine/GameObject.h"

namespace pillars {

StickTouch RunStickParts::takeTouch(const GameObject& stick, const Input& input) {
    // Noted every frame, touched or not, so the judgement 0.8 s after a release reads the fallen
    // stick's end.
    targetx = spriteBounds(stick).max.x;
    return stickTouch(input, large, dropped);
}

void RunStickParts::growWhileHeld(Transform& stick, float seconds, float cap) {
    soundtest = false;
    stickstand->gameObject().setActive(true);
    growStick(stick, anim, seconds, sclaingspeed, cap);
}

void RunStickParts::standAgain(Transform& stick, const ObjectRef& standOn) {
    large = true;
    dropped = false;
    placeFreshStick(stick, *standOn);
}

}  // namespace pillars
