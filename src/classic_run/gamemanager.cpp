/*
 * start() makes the block, then update() idles until target is set and moves the player towards it
 * each frame. Arriving at a waypoint retargets to the block's first child; any other arrival
 * reshapes the block and scores.
 */
#include "classic_run/gamemanager.h"

#include "core/MathUtil.h"
#include "engine/Engine.h"

namespace pillars {

float gamemanager::pos = 0.0f;

void gamemanager::start() {
    pos = 0.0f;
    point = 1;
    generatenextcube();
}

void gamemanager::generatenextcube() {
    // The first block after a start stands at x = 2 and leaves pos at 1.
    GameObject& block = engine().instantiate(*cubetogenerate, {pos + 2.0f, 0.0f, 0.0f}, Quat::identity());
    nextcube = ObjectRef(&block);
    block.transform().setEulerAngles({0, 0, 0});
    pos += 1.0f;
}

void gamemanager::update() {
    GameObject* goal = target.get();
    if (goal == nullptr) {
        return;
    }
    Transform& walker = player->transform();
    Vec3 to = goal->transform().position();
    walker.setPosition(moveTowards(walker.position(), to, speed * engine().time().deltaTime()));
    if (distance(walker.position(), to) >= 0.0005f) {
        return;
    }
    // A "movetarget" is a waypoint: the walk goes on to the block.
    if (goal->name() == "movetarget") {
        Transform* onBlock = nextcube->transform().child(0);
        // A block without a child leaves no target, so the walk ends unscored.
        target = onBlock != nullptr ? ObjectRef(&onBlock->gameObject()) : ObjectRef();
        return;
    }
    float depth = engine().random().range(0.2f, 1.2f);
    nextcube->transform().setLocalScale({1.0f, 1.0f, depth});
    nextcube->transform().setEulerAngles({0, 90, 0});
    point += 1;
    pos += 0.1f;
    // Clearing the target makes one arrival score once; otherwise the next frame would count it
    // again.
    target.reset();
    score += 1;
}

}  // namespace pillars
