#include "classic_run/player.h"

#include <cmath>
#include <string>

#include "classic_run/genratestick.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/TextLabel.h"
#include "prefs/Prefs.h"
#include "run/CamerMove.h"
#include "run/Gamemanager1.h"
#include "run/offsetscript.h"

namespace pillars {
namespace {

// The walking line: whatever moved the hero, each frame starts on it.
constexpr float kHeroHeight = 2.27f;
constexpr Vec2 kDown{0.0f, -5.0f};
constexpr float kCameraReach = 3.0f;

Transform& childAt(const Transform& parent, std::size_t index) {
    Transform* c = parent.child(index);
    if (c == nullptr) {
        throw MissingObjectError(parent.gameObject().name() + " has no child " + std::to_string(index));
    }
    return *c;
}

}  // namespace

void player::start() { playing_ = true; }

void player::update() {
    Engine& e = engine();
    float dt = e.time().deltaTime();
    if (isfailed) {
        ofsetscript->setEnabled(false);
        transform().setPosition(transform().position() - transform().up() * (fallingspeed * dt));
        return;
    }

    Vec3 here = transform().position();
    transform().setPosition({here.x, kHeroHeight, here.z});

    if (GM->socre >= 1) {
        if (TextLabel* help = helptext.get()) {
            Color c = help->color();
            c.a = lerp(c.a, 0.0f, dt);
            help->setColor(c);
        }
    }

    if (const Camera* camera = e.mainCamera()) {
        if (std::abs(camera->transform().position().x - transform().position().x) > kCameraReach) {
            fail();
        }
    }

    // Every hit is kept for the arrival test below; the first alone says
    // whether there is any ground under the probe, so the same ray answers
    // both (casting it twice cost a sixth of the classic frame).
    Vec2 origin = raycaster->transform().position().xy();
    e.physics().raycastAllInto(hit1, origin, kDown);
    if (hit1.empty()) {
        fail();
        return;
    }

    GameObject* goal = movetarget.get();
    if (goal == nullptr) {
        return;
    }
    ofsetscript->setEnabled(true);
    Vec2 to = goal->transform().position().xy();
    Vec2 step = moveTowards(transform().position().xy(), to, speed * dt);
    transform().setPosition({step.x, step.y, 0.0f});

    if (goal->compareTag("stickend") && distance(step, to) < 0.01f) {
        // What lies under the probe where the walk has brought it: a long
        // frame's walk may have left behind where the frame's ray looked.
        e.physics().raycastAllInto(hit1, raycaster->transform().position().xy(), kDown);
        for (const RaycastHit2D& hit : hit1) {
            if (hit.tag == "Pilar") {
                movetarget = ObjectRef(&childAt(hit.object->transform(), 0).gameObject());
                GM->generatenextcube();
                GM->cmmove->targetx = transform().position().x + 2.0f;
                GM->socre += 1;
                GM->incresestickspeed();
            } else if (hit.tag == "Player") {
                log::line("inside");
                invoke("fail", 0.0f, [this] { fail(); });
            }
        }
    }

    // The standing point is reached from further off than the stick's end.
    GameObject* standing = movetarget.get();
    if (standing != nullptr && standing->compareTag("pilarpoint") &&
        distance(transform().position().xy(), standing->transform().position().xy()) < 0.4f) {
        anim->setBool("scaling", false);
        ofsetscript->setEnabled(false);
        startSequence(resetstick(movetarget));
        movetarget.reset();
    }
}

void player::onCollisionEnter2D(const Collision2D& collision) {
    if (collision.otherObject().compareTag("Pilar")) {
        fail();
    }
}

void player::fail() {
    Prefs prefs(engine().preferences());
    std::int32_t best = applyBestScore(prefs, GM->socre);
    // On disk once the run ends, whatever happens to the game later.
    prefs.save();
    highestscore->setText(std::to_string(best));
    GM->Stick->rotationangle = -180.0f;
    engine().destroy(gameObject(), 2.0f);
    isfailed = true;
    playpanel->setActive(false);
    failpanel->setActive(true);
}

void player::onDestroy() {
    const Gamemanager1* manager = GM.get();
    if (!playing_ || isfailed || manager == nullptr) {
        return;
    }
    log::line("run left");
    Prefs prefs(engine().preferences());
    // A run left before it scored sets no first best.
    if (manager->socre > 0 || prefs.has(keys::best)) {
        applyBestScore(prefs, manager->socre);
        prefs.save();
    }
}

Task player::resetstick(ObjectRef point) {
    co_await waitSeconds(0.5f);
    // The pillar's second child is where its next stick stands.
    const Transform* pillar = point->transform().parent();
    if (pillar == nullptr) {
        throw MissingObjectError(point->name() + " stands on no pillar");
    }
    Vec3 foot = childAt(*pillar, 1).position();
    GM->Stick->resetstick(foot.xy());
}

}  // namespace pillars
