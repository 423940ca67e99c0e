// The ad manager's full-screen ads: the interstitials, the mediation
// between them and the video network, and the rewarded videos with the
// reward they hand out. The views in the screen (banner, rectangles) and
// the manager's start are in AdsManager.cpp.

#include <exception>
#include <vector>

#include "ads/AdsManager.h"
#include "core/Log.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Errors.h"
#include "run/NEWPLAYER.h"
#include "screens/mainpanelscritp.h"

namespace pillars {

// --- interstitials, mediation, the video network -----------------------------

std::shared_ptr<InterstitialAd>& AdsManager::interstitialIn(InterstitialSlot slot) {
    return slot == InterstitialSlot::Splash ? sp_interstitial : interstitial;
}

bool& AdsManager::showOnLoadOf(InterstitialSlot slot) {
    return slot == InterstitialSlot::Splash ? SplashInter : showAdmobInsterstitial;
}

AdsManager::ScreenMark& AdsManager::askedOnOf(InterstitialSlot slot) {
    return slot == InterstitialSlot::Splash ? splashAskedOn_ : interstitialAskedOn_;
}

// A panel is open while its card is: the last card open is the one on top,
// as the keys' focus sees it.
AdsManager::ScreenMark AdsManager::screenNow() const {
    ScreenMark mark{engine().sceneLoads(), {}};
    const std::vector<Button*>& buttons = engine().buttons();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        if (!(*it)->focusable() && (*it)->isActiveAndEnabled()) {
            mark.card = ObjectRef(&(*it)->gameObject());
            break;
        }
    }
    return mark;
}

bool AdsManager::stillOn(const ScreenMark& screen) const {
    ScreenMark now = screenNow();
    return now.sceneLoad == screen.sceneLoad && now.card.get() == screen.card.get();
}

// The handlers act on the interstitial now in the field and its flag.
void AdsManager::initInterstitial(InterstitialSlot slot, const std::string& unitId) {
    AdSdk* ads = sdk();
    if (ads == nullptr) {
        return;
    }
    std::shared_ptr<InterstitialAd>& ad = interstitialIn(slot);
    // Built again for the same unit (each scene's identifiers do so), the
    // interstitial is the one there: loaded, or loading, it stays so.
    if (ad && ad->unitId() == unitId) {
        return;
    }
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
        if (m == nullptr || !m->showOnLoadOf(slot)) {
            return;
        }
        m->showOnLoadOf(slot) = false;
        // Only on the screen that asked, while it is still there: one that
        // comes late is kept loaded for the next request.
        if (!m->stillOn(m->askedOnOf(slot))) {
            log::line("an interstitial loaded after its screen was left is kept for the next one");
            return;
        }
        m->interstitialIn(slot)->show();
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
        askedOnOf(slot) = screenNow();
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
    // The reward is for the screen that asked: one loaded since has nothing
    // to do with it.
    Ref<AdsManager> self(this);
    auto settled = std::make_shared<bool>(false);
    std::int32_t route = Option;
    std::uint32_t askedIn = engine().sceneLoads();
    network->show(zoneId, [self, settled, route, askedIn](ShowResult result) {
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
        m->onVideoResult(result, route, askedIn);
    });
}

void AdsManager::onVideoResult(ShowResult result, std::int32_t route, std::uint32_t askedIn) {
    std::string name = showResultName(result);
    log::line(name);
    if (result == ShowResult::Finished && askedIn != engine().sceneLoads()) {
        log::line("the screen that asked for the video has gone: no reward");
        Option = 0;
    } else if (result == ShowResult::Finished) {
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
