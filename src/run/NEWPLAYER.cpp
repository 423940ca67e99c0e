#include "run/NEWPLAYER.h"

#include <cmath>

#include "ads/ADCalling.h"
#include "ads/AdsManager.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Collider2D.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/MathUtil.h"
#include "platform/TextLabel.h"
#include "platform/VideoNetwork.h"
#include "prefs/Prefs.h"
#include "run/CamerMove.h"
#include "run/Gamemanager1.h"
#include "run/NEWSTICK.h"
#include "run/destroycoin.h"
#include "run/fadeoutscript.h"
#include "run/offsetscript.h"

namespace pillars {

Ref<NEWPLAYER> NEWPLAYER::Instance;

void NEWPLAYER::awake() { Instance = Ref<NEWPLAYER>(this); }

void NEWPLAYER::start() {
    targetx = transform().position().x;
    audio = Ref<SoundSource>(gameObject().getComponent<SoundSource>());
    Prefs prefs(engine().preferences());
    cherrycount = prefs.readInt(keys::cherry);
    engine().audio().setMasterVolume(prefs.readInt(keys::sound, 1) == 1 ? 1.0f : 0.0f);
}

void NEWPLAYER::update() {
    Engine& e = engine();
    cherrytext->setText(std::to_string(cherrycount));

    if (isfaling) {
        transform().setPosition(transform().position() +
                                transform().up() * (-fallingspeed * e.time().deltaTime()));
        return;
    }
    if (!havetarget) {
        return;
    }

    if (e.input().primaryPressed() && canflip) {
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
            invoke("ReviveActivation", 0.5f, [this] { ReviveActivation(); });
        }
    }

    if (Camera* camera = e.mainCamera()) {
        if (camera->worldToViewportPoint(transform().position()).x > 1.2f) {
            invoke("ReviveActivation", 0.5f, [this] { ReviveActivation(); });
        }
    }
}

void NEWPLAYER::onCollisionEnter2D(const Collision2D& collision) {
    if (collision.otherObject().compareTag("Pilar")) {
        isfaling = true;
        cameraani->setEnabled(true);
        invoke("failfunction", 0.5f, [this] { failfunction(); });
    }
}

void NEWPLAYER::onTriggerEnter2D(Collider2D& other) {
    if (other.gameObject().compareTag("coin")) {
        log::line("collision");
        cherrycount += 1;
        // The bone touched goes. (The first bone in the scene is not always
        // that one: a bone the hero passed over stays behind.)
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
    isfaling = true;
    cameraani->setEnabled(true);
    log::line("fail function");
    ofsetscript->setEnabled(false);

    Prefs prefs(engine().preferences());
    std::int32_t best = applyBestScore(prefs, GM->socre);
    prefs.writeInt(keys::cherry, cherrycount);
    cherrycount = prefs.readInt(keys::cherry);
    // The best score and the bones are on disk once a run ends, so a crash or
    // a killed game later on never takes them back.
    prefs.save();

    engine().destroy(gameObject(), 2.0f);
    GM->newstick->rotationangle = -180.0f;
    playpanel->setActive(false);
    RevivePanel->setActive(false);
    failpanel->setActive(true);
    highestscore->setText(std::to_string(best));
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->LogEvent("Player_Has_Reached_at_" + std::to_string(best));
    }
    if (ADCalling* calling = ADCalling::Instance(engine())) {
        calling->GameFailPanel();
    }
}

void NEWPLAYER::ReviveActivation() {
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
    if (cherrycount < 3) {
        Showmessage("You Don't Have Enough Bones");
        return;
    }
    cherrycount -= 3;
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
    log::line("in Revive Function");
    havetarget = false;
    Vec3 here = transform().position();
    Vec2 to{GM->nextcube->transform().position().x, here.y};
    Vec2 moved = moveTowards(here.xy(), to, 5.0f);
    transform().setPosition({moved.x, moved.y, 0.0f});
    stickrefrence->resetstick(GM->nextcube);
    RevivePanel->setActive(false);
    setReviveButtonInteractable(true);
    playpanel->setActive(true);
    onpilar = true;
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
