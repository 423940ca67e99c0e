#include "run/Gamemanager1.h"

#include <cmath>
#include <string>

#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/SoundSource.h"
#include "engine/TextLabel.h"
#include "run/NEWSTICK.h"

namespace pillars {

void Gamemanager1::start() { generatenextcube(); }

void Gamemanager1::update() {
    shownScore_.show(*scoretext, socre);
    shownFinalScore_.show(*currentscore, socre);
}

void Gamemanager1::generatenextcube() {
    if (playermoves < 1) {
        return;
    }
    Engine& e = engine();
    pos = nextcube->transform().position();
    int step = e.random().range(3, 5);
    pos = pos + nextcube->transform().right() * static_cast<float>(step);
    // The bone goes in the gap after the new pillar. The score seen here is
    // the one before this arrival's point.
    if (step == 4 && socre % 2 == 0) {
        bones_.emplace_back(&e.instantiate(*cherryprefab, {pos.x + 2.0f, pos.y, 0.0f}, Quat::identity()));
    }
    GameObject& pillar = e.instantiate(*cubetogenerate, pos, Quat::identity());
    nextcube = ObjectRef(&pillar);
    pillar.transform().setEulerAngles({0, 0, 0});

    // The centre mark keeps its size and place while the pillar's width changes.
    Transform* mark = pillar.transform().find("perfectpoint");
    if (mark != nullptr) {
        mark->setParent(nullptr);
    }
    float width = e.random().range(0.5f, 2.0f);
    pillar.transform().setLocalScale({width, 0.7124999f, 1.0f});
    if (mark != nullptr) {
        mark->setParent(&pillar.transform());
    }

    invoke("deletepilar", 1.0f, [this] { deletepilar(); });
    perfectsound->gameObject().setActive(false);
}

void Gamemanager1::deletepilar() {
    if (GameObject* old = previous.get()) {
        engine().destroy(*old);
    }
    // `current` is the pillar the hero stands on now.
    if (GameObject* standing = current.get()) {
        sweepBonesBehind(*standing);
    }
    if (previous1.alive()) {
        previous = current;
    }
    current = nextcube;
}

void Gamemanager1::sweepBonesBehind(const GameObject& standingOn) {
    // A bone the hero walked over lies behind it for good: it goes with the
    // pillars left behind, so a long run does not carry every bone it passed.
    const float behind = standingOn.transform().position().x;
    std::erase_if(bones_, [&](const ObjectRef& ref) {
        GameObject* bone = ref.get();
        if (bone == nullptr) {
            return true;
        }
        if (bone->transform().position().x < behind) {
            engine().destroy(*bone);
            return true;
        }
        return false;
    });
}

void Gamemanager1::checkperfect(float targetx) {
    if (std::abs(nextcube->transform().position().x - targetx) < 0.1f) {
        log::line("perfect");
        perfectsound->gameObject().setActive(true);
        perfecttext->setActive(true);
        socre += 3;
    }
}

void Gamemanager1::incresestickspeed() {
    std::int32_t s = socre;
    newstick->dropingspeed = static_cast<float>(s / 300) + 0.4f;
    newstick->sclaingspeed = static_cast<float>(s / 30 + 2);
}

}  // namespace pillars
