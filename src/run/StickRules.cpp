#include "run/StickRules.h"

#include <algorithm>
#include <limits>

#include "core/FloatBits.h"
#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Sprite.h"
#include "engine/Transform.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"

namespace pillars {

StickTouch stickTouch(const Input& input, bool large, bool dropped) {
    const bool ready = large && !dropped;
    return {ready, input.primaryHeld() && ready, input.primaryReleased() && ready};
}

void growStick(Transform& stick, const Ref<Animator>& anim, float seconds, float speed, float cap) {
    Vec3 scale = stick.localScale();
    if (scale.y <= cap) {
        if (cap == std::numeric_limits<float>::max()) {
            scale.y += seconds * speed;
        } else {
            // A long frame grows in steps of a sixtieth of a second at most,
            // so that the cap stops it where a player's eye would, at any
            // frame length, not a long frame's growth past it.
            constexpr float kLongestStep = 1.0f / 60.0f;
            for (float left = seconds; left > 0.0f && scale.y <= cap;) {
                float step = std::min(left, kLongestStep);
                scale.y += step * speed;
                left -= step;
            }
        }
        stick.setLocalScale(scale);
    }
    anim->setBool("scaling", true);
}

void letGoStick(bool& dropped, const Ref<Animator>& anim) {
    dropped = true;
    anim->setTrigger("kick");
}

Bounds spriteBounds(const GameObject& object) {
    const Sprite* sprite = object.getComponent<Sprite>();
    if (sprite == nullptr) {
        throw MissingObjectError(object.name() + " has no sprite");
    }
    return sprite->worldBounds();
}

Quat FallRotation::about(float degrees) {
    std::uint32_t bits = floatBits(degrees);
    if (!known_ || bits != degreesBits_) {
        rotation_ = Quat::fromEuler(0, 0, degrees);
        degreesBits_ = bits;
        known_ = true;
    }
    return rotation_;
}

float landingTarget(Engine& engine, NEWPLAYER& hero, float stickEnd) {
    hero.havetarget = true;
    // Found afresh, not through a stick's own reference: the classic stick
    // judges with this too.
    Gamemanager1* manager = engine.findFirst<Gamemanager1>();
    if (manager == nullptr) {
        throw MissingObjectError("no run manager in the scene");
    }
    Bounds box = spriteBounds(*manager->nextcube);
    // Strict at both edges: an end exactly on one is a miss. For a box from 3 to 4, an end at 3.5
    // returns 3.6, and one at 2.5 returns 2.7.
    if (stickEnd > box.min.x && stickEnd < box.max.x) {
        hero.onpilar = true;
        return box.max.x - 0.4f;
    }
    hero.onpilar = false;
    return stickEnd + 0.2f;
}

void placeFreshStick(Transform& stick, const GameObject& standOn) {
    stick.setEulerAngles({0, 0, 0});
    stick.setLocalScale({0.02f, 0.0f, 1.0f});
    float edge = spriteBounds(standOn).max.x - 0.1f;
    stick.setPosition({edge, stick.position().y, 4.0f});
}

}  // namespace pillars
