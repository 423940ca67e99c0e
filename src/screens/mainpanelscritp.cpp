#include "screens/mainpanelscritp.h"

#include "ads/ADCalling.h"
#include "ads/AdsManager.h"
#include "core/Log.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/SoundListener.h"
#include "engine/SoundSource.h"
#include "engine/TextLabel.h"
#include "prefs/Prefs.h"
#include "prefs/SoundSetting.h"
#include "services/DailyRewards.h"
#include "services/LinkOpener.h"
#include "services/VideoNetwork.h"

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
    sound = soundIsOn(Prefs(engine().preferences()));
    applySound();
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
    if (Button* b = videoButton.get()) {
        auto* video = engine().service<VideoNetwork>();
        b->setLooksAvailable(video != nullptr && video->isReady());
    }
}

void mainpanelscritp::playbuttonclick() {
    Prefs prefs(engine().preferences());
    engine().loadScene(prefs.readInt(keys::First) == 1 ? kRunBuildPosition : kTutorialBuildPosition);
}

void mainpanelscritp::soundbutton() {
    sound = !sound;
    applySound();
    Prefs(engine().preferences()).writeInt(keys::sound, sound ? 1 : 0);
}

// The button, the menu's music, the listener and the master volume all say
// the same thing, so the switch is heard at once and not only from the next
// run on.
void mainpanelscritp::applySound() {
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
    engine().audio().setMasterVolume(sound ? 1.0f : 0.0f);
}

void mainpanelscritp::Exitbtn() {
    // The back key is held over several frames: the question is asked once,
    // and what it was asked over is remembered once.
    if (exitpanel->activeSelf()) {
        return;
    }
    beforeExit_.clear();
    for (ObjectRef& panel : panels) {
        if (panel.alive() && panel->activeSelf()) {
            beforeExit_.push_back(panel);
            panel->setActive(false);
        }
    }
    musicBeforeExit_ = soundobj->activeSelf() || beforeExit_.empty();
    coverMainPanel(exitpanel);
    if (ADCalling* calling = ADCalling::Instance(engine())) {
        calling->ExitPanel();
    }
}

void mainpanelscritp::coverMainPanel(const ObjectRef& panel) {
    mainpanel->setActive(false);
    soundobj->setActive(false);
    panel->setActive(true);
}

void mainpanelscritp::yesbuttonclick() {
    engine().preferences().save();
    engine().requestQuit();
}

// Back to the panel the question was asked over, and only that one.
void mainpanelscritp::nobuttonclick() {
    exitpanel->setActive(false);
    bool restored = false;
    for (ObjectRef& panel : beforeExit_) {
        if (panel.alive()) {
            panel->setActive(true);
            restored = true;
        }
    }
    beforeExit_.clear();
    if (!restored) {
        mainpanel->setActive(true);
    }
    soundobj->setActive(!restored || musicBeforeExit_);
}

void mainpanelscritp::Storebtn() {
    for (ObjectRef& panel : panels) {
        if (panel.alive() && panel.get() != StorePanel.get()) {
            panel->setActive(false);
        }
    }
    coverMainPanel(StorePanel);
    if (ADCalling* calling = ADCalling::Instance(engine())) {
        calling->Store();
    }
}

// The music goes with the main panel, so it comes back with it.
void mainpanelscritp::Storeback() {
    mainpanel->setActive(true);
    soundobj->setActive(true);
    StorePanel->setActive(false);
}

void mainpanelscritp::PlayerSelecion(std::int32_t i) {
    Prefs(engine().preferences()).writeInt(keys::Player, i);
    Showmessage("Player Has been Selected");
}

void mainpanelscritp::Showmessage(const std::string& msg) {
    for (const MessagePlace& place : messagePlaces) {
        if (place.panel.alive() && place.panel->activeInHierarchy()) {
            if (Image* plate = messagePlate.get()) {
                plate->setRect(place.plate);
            }
            const float inset = 0.01f;
            Message->setRect({{place.plate.min.x + inset, place.plate.min.y + inset},
                              {place.plate.max.x - inset, place.plate.max.y - inset}});
            break;
        }
    }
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
    std::int32_t bones = prefs.readInt(keys::cherry) + 5;
    prefs.writeInt(keys::cherry, bones);
    // A reward the player watched a video for must survive a crash.
    prefs.save();
    Showmessage("5 bones has been added to your account: " + std::to_string(bones) + " in all");
}

GameObject* mainpanelscritp::rewardWindow() const {
    DailyRewardsPanel* panel = RewardPanel.get();
    Transform* window = panel != nullptr ? panel->transform().child(0) : nullptr;
    return window != nullptr ? &window->gameObject() : nullptr;
}

void mainpanelscritp::RewardBtn() {
    GameObject* window = rewardWindow();
    if (window == nullptr) {
        log::line("no daily rewards panel in this scene");
        return;
    }
    mainpanel->setActive(false);
    window->setActive(true);
}

void mainpanelscritp::RewardBack() {
    if (DailyRewardsPanel* panel = RewardPanel.get()) {
        panel->Close();
    }
    mainpanel->setActive(true);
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
