#include "run/NEWPLAYER.h"

#include <algorithm>
#include <cmath>

#include "ads/ADCalling.h"
#include "ads/AdsManager.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/SharedInstance.h"
#include "engine/TextLabel.h"
#include "prefs/Prefs.h"
#include "prefs/SoundSetting.h"
#include "run/CamerMove.h"
#include "run/Gamemanager1.h"
#include "run/NEWSTICK.h"
#include "run/StickRules.h"
#include "run/destroycoin.h"
#include "run/fadeoutscript.h"
#include "run/offsetscript.h"
#include "services/VideoNetwork.h"

namespace pillars {

Ref<NEWPLAYER> NEWPLAYER::Instance;

void NEWPLAYER::awake() { Instance = Ref<NEWPLAYER>(this); }

void NEWPLAYER::start() {
    targetx = transform().position().x;
    audio = Ref<SoundSource>(gameObject().getComponent<SoundSource>());
    Prefs prefs(engine().preferences());
    cherrycount = prefs.readInt(keys::cherry);
    engine().audio().setMasterVolume(soundIsOn(prefs) ? 1.0f : 0.0f);
    playing_ = true;
}

void NEWPLAYER::update() {
    Engine& e = engine();
    shownBones_.show(*cherrytext, cherrycount);

    if (isfaling) {
        transform().setPosition(transform().position() +
                                transform().up() * (-fallingspeed * e.time().deltaTime()));
        return;
    }
    if (!havetarget) {
        return;
    }

    if (e.input().primaryPressed() && canflip && !pastStickEnd()) {
        Vec3 scale = transform().localScale();
        scale.y = -scale.y;
        transform().setLocalScale(scale);
        audio->playOneShot(flipupsound, 0.7f);
    }
    ofsetscript->setEnabled(true);
    if (TextLabel* hint = helptext.get()) {
        if (auto* fade = hint->gameObject().getComponent<fadeoutscript>()) {
            fade->setEnabled(true);
        }
    }

    Vec3 here = transform().position();
    Vec2 step = moveTowards(here.xy(), Vec2{targetx, here.y}, movespeed * e.time().deltaTime());
    transform().setPosition({step.x, step.y, 0.0f});

    if (std::abs(transform().position().x - targetx) < 0.05f) {
        if (onpilar) {
            // The order matters: the reset gets the pillar just reached, the
            // bone rule sees the score before this point, the ramp after it.
            anim->setBool("scaling", true);
            ofsetscript->setEnabled(false);
            startSequence(resetstick(GM->nextcube));
            GM->generatenextcube();
            GM->cmmove->targetx = transform().position().x + 2.2f;
            GM->socre += 1;
            GM->incresestickspeed();
            havetarget = false;
            audio->playOneShot(reachedsound, 0.7f);
        } else {
            offerRevive();
        }
    }

    if (Camera* camera = e.mainCamera()) {
        if (camera->worldToViewportPoint(transform().position()).x > 1.2f) {
            offerRevive();
        }
    }
}

void NEWPLAYER::offerRevive() {
    // The hero waits at its target for many frames; one fall gets one offer.
    if (reviveOffered_ || ended_) {
        return;
    }
    reviveOffered_ = true;
    invoke("ReviveActivation", 0.5f, [this] { ReviveActivation(); });
}

bool NEWPLAYER::pastStickEnd() const {
    // Beyond the stick's end there is nothing to hang under: upside down there
    // the hero could only be stood back on a pillar head first.
    const NEWSTICK* stick = stickrefrence.get();
    // The tutorial walks the hero over a stick of its own; the run's stays
    // switched off there and judges nothing.
    if (stick == nullptr || !stick->isActiveAndEnabled()) {
        return false;
    }
    return transform().position().x > spriteBounds(stick->gameObject()).max.x;
}

void NEWPLAYER::onCollisionEnter2D(const Collision2D& collision) {
    // A hero already falling, or a run already over, crashes no further: the
    // falling body brushing a pillar's side must not end the run again.
    if (isfaling || ended_) {
        return;
    }
    if (collision.otherObject().compareTag("Pilar")) {
        cancelInvoke("ReviveActivation");
        isfaling = true;
        cameraani->setEnabled(true);
        invoke("failfunction", 0.5f, [this] { failfunction(); });
    }
}

void NEWPLAYER::onTriggerEnter2D(Collider2D& other) {
    if (other.gameObject().compareTag("coin")) {
        log::line("collision");
        cherrycount += 1;
        storeBones();
        // The bone touched goes. (The first bone in the scene is not always
        // that one: a bone the hero passed over stays until its pillar goes.)
        auto* bone = other.gameObject().getComponent<destroycoin>();
        if (bone == nullptr) {
            bone = engine().findFirst<destroycoin>();
        }
        if (bone != nullptr) {
            bone->destroy();
        }
    }
    if (other.gameObject().compareTag("stop")) {
        canflip = false;
    }
}

void NEWPLAYER::onTriggerExit2D(Collider2D& /*other*/) {}

void NEWPLAYER::failfunction() {
    // One run, one end: the fail panel, its event and its ad come once.
    if (ended_) {
        return;
    }
    ended_ = true;
    isfaling = true;
    cameraani->setEnabled(true);
    log::line("fail function");
    ofsetscript->setEnabled(false);
    Prefs prefs(engine().preferences());
    prefs.writeInt(keys::cherry, cherrycount);
    cherrycount = prefs.readInt(keys::cherry);
    std::int32_t best = closeRun(false);

    engine().destroy(gameObject(), 2.0f);
    GM->newstick->rotationangle = -180.0f;
    playpanel->setActive(false);
    RevivePanel->setActive(false);
    failpanel->setActive(true);
    highestscore->setText(std::to_string(best));
    if (ADCalling* calling = ADCalling::Instance(engine())) {
        calling->GameFailPanel();
    }
}

void NEWPLAYER::onDestroy() {
    // Destroyed 2 s after its end, a hero has nothing left to do; one whose
    // run is cut short (left, restarted, quit, or during the half second
    // between a crash and its end) ends it now, with no panel and no ad on a
    // screen that is going.
    if (!playing_ || ended_) {
        return;
    }
    log::line("run left");
    closeRun(true);
}

std::int32_t NEWPLAYER::closeRun(bool left) {
    ended_ = true;
    cancelInvoke("failfunction");
    cancelInvoke("ReviveActivation");
    cancelInvoke("GiveRevive");
    // The score as the player saw it. (As a scene goes, every object of it is
    // still there until the last has been told.)
    const Gamemanager1* manager = GM.get();
    std::int32_t score = manager != nullptr ? manager->socre : 0;

    // The bones are in the store since they last changed. A run left before
    // it scored sets no first best: only one that ended or scored does.
    Prefs prefs(engine().preferences());
    std::int32_t best = left && score == 0 && !prefs.has(keys::best) ? 0 : applyBestScore(prefs, score);
    // The best score and the bones are on disk once a run ends, so a crash or
    // a killed game later on never takes them back.
    prefs.save();

    // Only a live ad manager: when the whole game is torn down it may have
    // gone before the hero.
    AdsManager* ads = SharedInstance<AdsManager>::get(engine());
    if (ads != nullptr && ads->isActiveAndEnabled()) {
        ads->LogEvent("Player_Has_Reached_at_" + std::to_string(best));
    }
    return best;
}

void NEWPLAYER::ReviveActivation() {
    if (ended_) {
        return;
    }
    havetarget = false;
    playpanel->setActive(false);
    auto* video = engine().service<VideoNetwork>();
    if (video == nullptr || !video->isReady()) {
        setReviveButtonInteractable(false);
    }
    RevivePanel->setActive(true);
}

void NEWPLAYER::Showmessage(const std::string& msg) {
    Message->setText(msg);
    Message->gameObject().setActive(true);
    startSequence(DeactiveMessage());
}

void NEWPLAYER::ReviveWithBones() {
    if (ended_ || !RevivePanel->activeSelf()) {
        return;
    }
    if (cherrycount < 3) {
        Showmessage("You Don't Have Enough Bones");
        return;
    }
    cherrycount -= 3;
    storeBones();
    GiveRevive();
}

void NEWPLAYER::ReviveWithad() {
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->Option = 1;
        ads->ShowRewardedAd();
    }
}

void NEWPLAYER::AccessReward() {
    invoke("GiveRevive", 3.0f, [this] { GiveRevive(); });
}

void NEWPLAYER::GiveRevive() {
    // Only a hero waiting at the revive panel is revived: not one whose run is
    // over, and not twice for one fall.
    if (ended_ || !RevivePanel.alive() || !RevivePanel->activeSelf()) {
        return;
    }
    log::line("in Revive Function");
    cancelInvoke("ReviveActivation");
    cancelInvoke("GiveRevive");
    reviveOffered_ = false;
    havetarget = false;

    // Stood upright on the pillar it missed, wherever the stick sent it, where
    // a landing would have left it (a narrow pillar's centre at the least).
    ObjectRef reached = GM->nextcube;
    Bounds box = spriteBounds(*reached);
    float x = std::max(box.max.x - 0.4f, (box.min.x + box.max.x) * 0.5f);
    transform().setPosition({x, transform().position().y, 0.0f});
    Vec3 scale = transform().localScale();
    scale.y = std::abs(scale.y);
    transform().setLocalScale(scale);
    targetx = x;
    ofsetscript->setEnabled(false);

    // The run goes on as after a landing: a pillar ahead, the camera on the
    // hero, a fresh stick. No point: the pillar was not reached.
    GM->generatenextcube();
    GM->cmmove->targetx = x + 2.2f;
    startSequence(armStickAfterTouch(reached));

    RevivePanel->setActive(false);
    setReviveButtonInteractable(true);
    playpanel->setActive(true);
    onpilar = true;
}

Task NEWPLAYER::armStickAfterTouch(ObjectRef obj) {
    // The revive button's touch is let go in this frame: a stick armed before
    // the frame's updates would take that release for its own drop.
    co_await nextFrame();
    if (NEWSTICK* stick = stickrefrence.get()) {
        stick->resetstick(obj);
    }
}

void NEWPLAYER::storeBones() {
    // On disk as soon as the count changes: leaving, restarting or a killed
    // game keeps the bones picked up and does not hand back those spent.
    Prefs prefs(engine().preferences());
    prefs.writeInt(keys::cherry, cherrycount);
    prefs.save();
}

Task NEWPLAYER::resetstick(ObjectRef obj) {
    co_await waitSeconds(0.5f);
    GM->newstick->resetstick(obj);
}

Task NEWPLAYER::DeactiveMessage() {
    co_await waitSeconds(2.0f);
    Message->gameObject().setActive(false);
}

void NEWPLAYER::setReviveButtonInteractable(bool interactable) {
    if (GameObject* o = ReviveButton.get()) {
        if (auto* button = o->getComponent<Button>()) {
            button->setInteractable(interactable);
        }
    }
}

}  // namespace pillars
