#include "ads/AdsManager.h"

#include <exception>

#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/Errors.h"
#include "engine/SharedInstance.h"
#include "prefs/Prefs.h"
#include "run/NEWPLAYER.h"
#include "screens/mainpanelscritp.h"

namespace pillars {
namespace {

AdPosition anchorFor(AdsManager::BannerPos place) {
    using Place = AdsManager::BannerPos;
    switch (place) {
        case Place::TopLeft:
            return AdPosition::TopLeft;
        case Place::TopCenter:
            return AdPosition::Top;
        case Place::TopRight:
            return AdPosition::TopRight;
        case Place::BottomLeft:
            return AdPosition::BottomLeft;
        case Place::BottomCenter:
            return AdPosition::Bottom;
        case Place::BottomRight:
            break;
    }
    return AdPosition::BottomRight;
}

void logException(const std::exception& e) {
    log::line(std::string("Exception: ") + e.what() + " (AdsManager)");
}

}  // namespace

AdsManager* AdsManager::Instance(Engine& engine) { return SharedInstance<AdsManager>::find(engine); }

AdSdk* AdsManager::sdk() const { return engine().service<AdSdk>(); }

VideoNetwork* AdsManager::video() const { return engine().service<VideoNetwork>(); }

Analytics* AdsManager::analytics() const { return engine().service<Analytics>(); }

bool AdsManager::adsRemoved() const { return Prefs(engine().preferences()).readInt(keys::Removeads) != 0; }

// --- creation, start, analytics --------------------------------------------

void AdsManager::awake() {
    Option = 0;
    SharedInstance<AdsManager>::claim(*this);
    // Also on a duplicate that is on its way out.
    InitializeFirebase();
}

void AdsManager::start() {
    Analytics* client = analytics();
    Ref<AdsManager> self(this);
    auto done = [self](DependencyStatus status) {
        AdsManager* m = self.get();
        if (m == nullptr) {
            return;
        }
        m->dependencyStatus = status;
        if (status == DependencyStatus::Available) {
            m->InitializeFirebase();
        } else {
            log::error(std::string("Could not resolve all Firebase dependencies: ") +
                       dependencyStatusName(status));
        }
    };
    if (client == nullptr) {
        done(DependencyStatus::UnavailableMissing);
        return;
    }
    client->checkDependencies(done);
}

void AdsManager::InitializeFirebase() {
    Analytics* client = analytics();
    if (client != nullptr) {
        app = client->defaultApp();
    }
    log::line("Enabling data collection.");
    if (client != nullptr) {
        client->setCollectionEnabled(true);
    }
    log::line("Set user properties.");
    if (client != nullptr) {
        client->setUserProperty("sign_up_method", "Google");
        // The installation's own id, drawn at its first start; a host that
        // keeps none (no outside services) leaves the old fixed one.
        std::string installId = Prefs(engine().preferences()).readText(keys::InstallID);
        client->setUserId(installId.empty() ? "User" : installId);
        client->setMinimumSessionDuration(10.0);
        client->setSessionTimeout(30.0 * 60.0);
    }
    firebaseInitialized = true;
    log::line("Firebase Initialized");
}

void AdsManager::LogEvent(const std::string& Message) {
    try {
        if (Analytics* client = analytics()) {
            client->logEvent(Message);
        }
        log::line("Logging an Event: " + Message);
    } catch (const std::exception& e) {
        log::line(std::string("Exception Generated") + e.what());
    }
}

// --- banner and rectangles ------------------------------------------------

std::shared_ptr<AdView>& AdsManager::viewIn(ViewSlot slot) {
    switch (slot) {
        case ViewSlot::Banner:
            return bannerView;
        case ViewSlot::First:
            return BannerMedium;
        case ViewSlot::Second:
            break;
    }
    return bannerView1;
}

bool& AdsManager::loadedFlagOf(ViewSlot slot) {
    switch (slot) {
        case ViewSlot::Banner:
            return BannerLoaded;
        case ViewSlot::First:
            return RectLoaded;
        case ViewSlot::Second:
            break;
    }
    return Rect1Loaded;
}

AdsManager::ShowWish& AdsManager::wishOf(ViewSlot slot) {
    switch (slot) {
        case ViewSlot::Banner:
            return bannerWish_;
        case ViewSlot::First:
            return rectWish_;
        case ViewSlot::Second:
            break;
    }
    return rect1Wish_;
}

// The screen that asked is still the one loaded, and ads are allowed.
bool AdsManager::showStillWanted(ViewSlot slot) {
    const ShowWish& wish = wishOf(slot);
    return wish.wanted && wish.sceneLoad == engine().sceneLoads() && !adsRemoved();
}

// A view shows only once it has something to show; asked before that, it
// shows at its load, which used to hide it for good.
void AdsManager::requestShow(ViewSlot slot) {
    if (adsRemoved()) {
        return;
    }
    wishOf(slot) = ShowWish{true, engine().sceneLoads()};
    if (auto& view = viewIn(slot); view && loadedFlagOf(slot)) {
        view->show();
    }
}

void AdsManager::requestHide(ViewSlot slot) {
    wishOf(slot).wanted = false;
    if (auto& view = viewIn(slot)) {
        view->hide();
    }
}

void AdsManager::initView(ViewSlot slot, const std::string& unitId) {
    AdSdk* ads = sdk();
    if (ads == nullptr) {
        return;
    }
    BannerPos position = slot == ViewSlot::Banner ? Banner : slot == ViewSlot::First ? Native1 : Native2;
    AdSize size = slot == ViewSlot::Banner ? AdSize::Banner : AdSize::MediumRectangle;
    std::shared_ptr<AdView> view = ads->createView(unitId, size, anchorFor(position));
    // The view replaced goes, so that no forgotten banner stays on screen.
    if (auto& old = viewIn(slot)) {
        old->destroy();
    }
    viewIn(slot) = view;
    loadedFlagOf(slot) = false;
    AdRequest request = AdRequestBuilder().build();

    // The handlers act on the view now in the field and its flag.
    Ref<AdsManager> self(this);
    view->loaded.subscribe([self, slot] {
        if (AdsManager* m = self.get()) {
            log::line("HandleAdLoaded event received");
            m->loadedFlagOf(slot) = true;
            if (auto& v = m->viewIn(slot)) {
                if (m->showStillWanted(slot)) {
                    v->show();
                } else {
                    v->hide();
                }
            }
        }
    });
    view->failedToLoad.subscribe([self, slot](const std::string& message) {
        if (AdsManager* m = self.get()) {
            log::line("HandleFailedToReceiveAd event received with message: " + message);
            m->loadedFlagOf(slot) = false;
            if (auto& v = m->viewIn(slot)) {
                v->destroy();
            }
        }
    });
    view->opening.subscribe([self] {
        if (self.alive()) {
            log::line("HandleAdOpened event received");
        }
    });
    view->closed.subscribe([self] {
        if (self.alive()) {
            log::line("HandleAdClosed event received");
        }
    });
    view->leftApplication.subscribe([self] {
        if (self.alive()) {
            log::line("HandleAdLeftApplication event received");
        }
    });
    view->loadAd(request);
    view->hide();
}

void AdsManager::initAdmobBanner(const std::string& admobID) { initView(ViewSlot::Banner, admobID); }

void AdsManager::InitAdmobRect(const std::string& AdmobRectID) { initView(ViewSlot::First, AdmobRectID); }

void AdsManager::InitAdmobRect1(const std::string& AdmobRectID) { initView(ViewSlot::Second, AdmobRectID); }

void AdsManager::showBanner() { requestShow(ViewSlot::Banner); }

void AdsManager::hideBanner() { requestHide(ViewSlot::Banner); }

void AdsManager::ShowAdmobRect() { requestShow(ViewSlot::First); }

void AdsManager::HideAdmobRect() { requestHide(ViewSlot::First); }

void AdsManager::ShowAdmobRect1() { requestShow(ViewSlot::Second); }

void AdsManager::HideAdmobRect1() { requestHide(ViewSlot::Second); }

void AdsManager::ChangeRectPosition(std::int32_t Position) {
    if (adsRemoved() || !BannerMedium) {
        return;
    }
    try {
        if (Position >= 0 && Position <= 5) {
            BannerMedium->setPosition(anchorFor(static_cast<BannerPos>(Position)));
        }
        requestShow(ViewSlot::First);
    } catch (const std::exception& e) {
        logException(e);
    }
}

AdRequest AdsManager::CreateAdRequest() const {
    return AdRequestBuilder()
        .addTestDevice("SIMULATOR")
        .addTestDevice("0123456789ABCDEF0123456789ABCDEF")
        .addKeyword("game")
        .setGender(1)
        .setBirthday(AdDate{1985, 1, 1})
        .tagForChildDirectedTreatment(false)
        .addExtra("color_bg", "9B30FF")
        .build();
}

// --- interstitials, mediation, the video network -----------------------------

std::shared_ptr<InterstitialAd>& AdsManager::interstitialIn(InterstitialSlot slot) {
    return slot == InterstitialSlot::Splash ? sp_interstitial : interstitial;
}

bool& AdsManager::showOnLoadOf(InterstitialSlot slot) {
    return slot == InterstitialSlot::Splash ? SplashInter : showAdmobInsterstitial;
}

// The handlers act on the interstitial now in the field and its flag.
void AdsManager::initInterstitial(InterstitialSlot slot, const std::string& unitId) {
    AdSdk* ads = sdk();
    if (ads == nullptr) {
        return;
    }
    std::shared_ptr<InterstitialAd>& ad = interstitialIn(slot);
    if (ad) {
        ad->destroy();
    }
    ad = ads->createInterstitial(unitId);
    ad->loadAd(AdRequestBuilder().build());
    Ref<AdsManager> self(this);
    ad->closed.subscribe([self, slot] {
        if (AdsManager* m = self.get()) {
            m->requestInterstitial(slot);
        }
    });
    ad->loaded.subscribe([self, slot] {
        AdsManager* m = self.get();
        if (m != nullptr && m->showOnLoadOf(slot)) {
            m->showOnLoadOf(slot) = false;
            m->interstitialIn(slot)->show();
        }
    });
    // A failed load ends the request that waited for it: a later load, of
    // this ad or of one built anew, must not cover a screen left long ago.
    ad->failedToLoad.subscribe([self, slot](const std::string& message) {
        if (AdsManager* m = self.get()) {
            log::line("HandleInterstitialFailedToLoad event received with message: " + message);
            m->showOnLoadOf(slot) = false;
        }
    });
}

void AdsManager::requestInterstitial(InterstitialSlot slot) {
    if (auto& ad = interstitialIn(slot)) {
        ad->loadAd(AdRequestBuilder().build());
    }
}

// A show request before the interstitial was built is ignored.
void AdsManager::showInterstitial(InterstitialSlot slot) {
    auto& ad = interstitialIn(slot);
    if (adsRemoved() || !ad) {
        return;
    }
    if (ad->isLoaded()) {
        ad->show();
    } else {
        showOnLoadOf(slot) = true;
        requestInterstitial(slot);
    }
}

void AdsManager::initAdmobInterstitial(const std::string& interstitialID) {
    initInterstitial(InterstitialSlot::Regular, interstitialID);
}

void AdsManager::SP_initAdmobInterstitial(const std::string& interstitialID) {
    initInterstitial(InterstitialSlot::Splash, interstitialID);
}

void AdsManager::ShowInterstitail() { showInterstitial(InterstitialSlot::Regular); }

void AdsManager::SP_ShowInterstitail() { showInterstitial(InterstitialSlot::Splash); }

// Also for players who removed ads: the network serves the rewarded videos
// they ask for themselves.
void AdsManager::InitOrvoadd(const std::string& _orvoid, bool Test_ads) {
    VideoNetwork* network = video();
    if (network == nullptr || network->isInitialized()) {
        return;
    }
    network->initialize(_orvoid, Test_ads);
}

void AdsManager::ShowOrvoAD() {
    VideoNetwork* network = video();
    if (adsRemoved() || network == nullptr || !network->isReady()) {
        return;
    }
    network->show("");
}

void AdsManager::Mediation() {
    try {
        if (adsRemoved()) {
            return;
        }
        if (!interstitial) {
            throw MissingObjectError("the interstitial has not been built");
        }
        VideoNetwork* network = video();
        if (interstitial->isLoaded()) {
            ShowInterstitail();
        } else if (network != nullptr && network->isReady()) {
            ShowOrvoAD();
        }
    } catch (const std::exception& e) {
        log::line(std::string("Exception Generated") + e.what());
    }
}

// Prefers the network's video; without one it falls back to the regular
// interstitial as Mediation does, so the fail panel still shows an ad.
void AdsManager::PauseMediation() {
    try {
        if (adsRemoved()) {
            return;
        }
        VideoNetwork* network = video();
        if (network != nullptr && network->isReady()) {
            ShowOrvoAD();
            return;
        }
        if (!interstitial) {
            throw MissingObjectError("the interstitial has not been built");
        }
        if (interstitial->isLoaded()) {
            ShowInterstitail();
        }
    } catch (const std::exception& e) {
        log::line(std::string("Exception Generated") + e.what());
    }
}

// --- rewarded video and the reward dispatch ---------------------------------

void AdsManager::ShowRewardedAd() { showRewardedOrvo(); }

// Removing ads takes away the ads the game puts in the player's way, not the
// videos the player asks for in return for a reward.
void AdsManager::showRewardedOrvo() {
    VideoNetwork* network = video();
    if (network == nullptr || !network->isReady()) {
        return;
    }
    ShowRewardedOrvoADS();
}

void AdsManager::ShowRewardedOrvoADS() {
    VideoNetwork* network = video();
    if (network == nullptr || !network->isReady()) {
        log::line("OrvoAD Failed to Fetch");
        return;
    }
    // One video, one result: a network that reports it again, at once or
    // during a later video, pays nothing more. And the video pays what the
    // player asked for when it was shown, even if its result comes late.
    Ref<AdsManager> self(this);
    auto settled = std::make_shared<bool>(false);
    std::int32_t route = Option;
    network->show(zoneId, [self, settled, route](ShowResult result) {
        AdsManager* m = self.get();
        if (m == nullptr) {
            return;
        }
        if (*settled) {
            log::line(std::string("Another result for a video already ended ignored: ") +
                      showResultName(result));
            return;
        }
        *settled = true;
        m->onVideoResult(result, route);
    });
}

void AdsManager::onVideoResult(ShowResult result, std::int32_t route) {
    std::string name = showResultName(result);
    log::line(name);
    if (result == ShowResult::Finished) {
        Option = route;
        GiveReward();
    } else {
        log::line("No award given. Result was :: " + name);
    }
}

void AdsManager::GiveReward() {
    if (Option == 2) {
        if (mainpanelscritp* menu = engine().findFirst<mainpanelscritp>()) {
            menu->GiveReward();
        } else {
            log::line("no main menu screen is loaded to take the reward");
        }
    } else if (Option == 1) {
        log::line("in Case");
        if (NEWPLAYER* hero = NEWPLAYER::Instance.get()) {
            hero->GiveRevive();
        } else {
            log::line("no hero is loaded to take the revive");
        }
    }
    Option = 0;
}

void AdsManager::CreateAndLoadRewardedAd(const std::string& adUnitId) {
    AdSdk* ads = sdk();
    if (ads == nullptr) {
        return;
    }
    rewardedAd = ads->createRewardedAd(adUnitId);
    Ref<AdsManager> self(this);
    rewardedAd->loaded.subscribe([self] {
        if (self.alive()) {
            log::line("HandleRewardedAdLoaded event received");
        }
    });
    rewardedAd->failedToLoad.subscribe([self](const std::string& message) {
        if (self.alive()) {
            log::line("HandleRewardedAdFailedToLoad event received with message: " + message);
        }
    });
    rewardedAd->opening.subscribe([self] {
        if (self.alive()) {
            log::line("HandleRewardedAdOpening event received");
        }
    });
    rewardedAd->failedToShow.subscribe([self](const std::string& message) {
        if (self.alive()) {
            log::line("HandleRewardedAdFailedToShow event received with message: " + message);
        }
    });
    rewardedAd->userEarnedReward.subscribe([self](const AdReward& /*reward*/) {
        if (AdsManager* m = self.get()) {
            m->GiveReward();
        }
    });
    rewardedAd->closed.subscribe([self] {
        if (self.alive()) {
            log::line("HandleRewardedAdClosed event received");
        }
    });
    rewardedAd->loadAd(CreateAdRequest());
}

}  // namespace pillars
