#include "ads/AdsManager.h"

#include <exception>

#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/SharedInstance.h"
#include "prefs/Prefs.h"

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

}  // namespace pillars
