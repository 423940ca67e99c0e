#include "screens/mainpanelscritp.h"

#include "ads/ADCalling.h"
#include "ads/AdsManager.h"
#include "platform/Button.h"
#include "platform/DailyRewards.h"
#include "platform/Engine.h"
#include "platform/LinkOpener.h"
#include "platform/Log.h"
#include "platform/SoundListener.h"
#include "platform/SoundSource.h"
#include "platform/TextLabel.h"
#include "prefs/Prefs.h"

namespace pillars {
namespace {

constexpr int kRunBuildPosition = 1;
constexpr int kTutorialBuildPosition = 2;

SoundListener* listenerUnder(Transform& t) {
    if (auto* l = t.gameObject().getComponent<SoundListener>()) {
        return l;
    }
    for (Transform* child : t.children()) {
        if (SoundListener* l = listenerUnder(*child)) {
            return l;
        }
    }
    return nullptr;
}

}  // namespace

Ref<mainpanelscritp> mainpanelscritp::Instance;

void mainpanelscritp::awake() { Instance = Ref<mainpanelscritp>(this); }

void mainpanelscritp::start() {
    if (ADCalling* calling = ADCalling::Instance(engine())) {
        calling->AdmobBanner();
        calling->MainPanel();
    }
    RewardReady = false;
    RewardPanel = Ref<DailyRewardsPanel>(engine().findFirst<DailyRewardsPanel>());
}

void mainpanelscritp::update() {
    // The held state, and nothing else tested: over any open panel the back
    // key asks whether to leave.
    if (engine().input().backHeld()) {
        Exitbtn();
    }
    if (RewardReady) {
        ActiveNotification();
    }
}

void mainpanelscritp::playbuttonclick() {
    Prefs prefs(engine().preferences());
    engine().loadScene(prefs.readInt(keys::First) == 1 ? kRunBuildPosition : kTutorialBuildPosition);
}

void mainpanelscritp::soundbutton() {
    sound = !sound;
    if (Button* b = soundbtn.get()) {
        b->setImage(sound ? soundon : soundoff);
    }
    if (GameObject* o = soundobj.get()) {
        if (auto* source = o->getComponent<SoundSource>()) {
            source->setVolume(sound ? 1.0f : 0.0f);
        }
    }
    // The listener rides on the ad manager's object, which outlives the menu.
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        if (SoundListener* listener = listenerUnder(ads->transform())) {
            listener->setEnabled(sound);
        }
    }
    Prefs(engine().preferences()).writeInt(keys::sound, sound ? 1 : 0);
}

void mainpanelscritp::Exitbtn() {
    // A held back key asks every frame; the question opens once.
    bool opening = !exitpanel->activeSelf();
    mainpanel->setActive(false);
    soundobj->setActive(false);
    exitpanel->setActive(true);
    if (ADCalling* calling = ADCalling::Instance(engine()); calling != nullptr && opening) {
        calling->ExitPanel();
    }
}

void mainpanelscritp::yesbuttonclick() {
    engine().preferences().save();
    engine().requestQuit();
}

void mainpanelscritp::nobuttonclick() {
    exitpanel->setActive(false);
    mainpanel->setActive(true);
    soundobj->setActive(true);
}

void mainpanelscritp::Storebtn() {
    mainpanel->setActive(false);
    soundobj->setActive(false);
    StorePanel->setActive(true);
    if (ADCalling* calling = ADCalling::Instance(engine())) {
        calling->Store();
    }
}

// The menu's sound stays off until the exit question is answered with no
// or the scene is loaded again.
void mainpanelscritp::Storeback() {
    mainpanel->setActive(true);
    StorePanel->setActive(false);
}

void mainpanelscritp::PlayerSelecion(std::int32_t i) {
    Prefs(engine().preferences()).writeInt(keys::Player, i);
    Showmessage("Player Has been Selected");
}

void mainpanelscritp::Showmessage(const std::string& msg) {
    Message->setText(msg);
    Message->gameObject().setActive(true);
    startSequence(DeactiveMessage());
}

// Every message starts its own countdown and none is cancelled, so an
// earlier one's may hide a later message early.
Task mainpanelscritp::DeactiveMessage() {
    co_await waitSeconds(2.0f);
    Message->gameObject().setActive(false);
}

void mainpanelscritp::WatchVideo() {
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->Option = 2;
        ads->showRewardedOrvo();
    }
}

void mainpanelscritp::GiveReward() {
    Prefs prefs(engine().preferences());
    prefs.writeInt(keys::cherry, prefs.readInt(keys::cherry) + 5);
    // A reward the player watched a video for must survive a crash.
    prefs.save();
    Showmessage("5 bones has been added to your account");
}

void mainpanelscritp::RewardBtn() {
    DailyRewardsPanel* panel = RewardPanel.get();
    Transform* window = panel != nullptr ? panel->transform().child(0) : nullptr;
    if (window == nullptr) {
        log::line("no daily rewards panel in this scene");
        return;
    }
    window->gameObject().setActive(true);
}

void mainpanelscritp::ActiveNotification() { Notification->setActive(true); }

void mainpanelscritp::DeactiveNotification() { Notification->setActive(false); }

void mainpanelscritp::MoreGame() {
    if (LinkOpener* opener = engine().service<LinkOpener>()) {
        opener->open(MoreGamesLink);
        return;
    }
    HeadlessLinkOpener().open(MoreGamesLink);
}

}  // namespace pillars
