#include "ads/adInitialize.h"

#include <mutex>

#include "ads/AdsManager.h"
#include "ads/RemoteValues.h"
#include "engine/Engine.h"
#include "prefs/Prefs.h"
#include "services/RemoteConfigClient.h"

namespace pillars {
namespace {

constexpr const char* kTestAppId = "ca-app-pub-3940256099942544~3347511713";
constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";

// Who a raise from another thread reaches. Held under the lock while the
// component is being destroyed, so a raise never lands on freed memory.
std::mutex publishMutex;
adInitialize* published = nullptr;

}  // namespace

Ref<adInitialize> adInitialize::Instance;

adInitialize::adInitialize(const adInitialize& other)
    : ComponentBase<adInitialize>(other),
      AppID(other.AppID),
      BannerId(other.BannerId),
      AdmobRect(other.AdmobRect),
      AdmobRect1(other.AdmobRect1),
      NativeID(other.NativeID),
      InterstitialId(other.InterstitialId),
      SplashInterstitial(other.SplashInterstitial),
      LoadinInterstitial(other.LoadinInterstitial),
      CompleteInterstitial(other.CompleteInterstitial),
      PauseInterstitial(other.PauseInterstitial),
      orvoid(other.orvoid),
      admobRewardedVideo(other.admobRewardedVideo),
      FbBanner(other.FbBanner),
      FbRect(other.FbRect),
      FbInterstitial(other.FbInterstitial),
      BannerURL(other.BannerURL),
      RectURL(other.RectURL),
      BannerClickURL(other.BannerClickURL),
      RectClickURL(other.RectClickURL),
      Test_ads(other.Test_ads),
      Status(other.Status.load()) {}

bool adInitialize::raiseInstanceStatus() {
    std::lock_guard lock(publishMutex);
    if (published == nullptr) {
        return false;
    }
    published->Status.store(true);
    return true;
}

void adInitialize::unpublish() {
    std::lock_guard lock(publishMutex);
    if (published == this) {
        published = nullptr;
    }
}

adInitialize::~adInitialize() { unpublish(); }

void adInitialize::onDestroy() { unpublish(); }

void adInitialize::awake() {
    Engine& e = engine();
    Instance = Ref<adInitialize>(this);
    {
        std::lock_guard lock(publishMutex);
        published = this;
    }
    Status.store(true);
    e.time().setTimeScale(1.0f);
    Prefs prefs(e.preferences());

    if (Test_ads) {
        AppID = kTestAppId;
        BannerId = kTestBannerId;
        InterstitialId = kTestInterstitialId;
        prefs.writeText(keys::Store, "true");
        prefs.writeText(keys::GameFail, "true");
        prefs.writeText(keys::Admobbanner, "true");
        if (AdSdk* sdk = e.service<AdSdk>()) {
            sdk->initialize(AppID);
        }
        if (AdsManager* ads = AdsManager::Instance(e)) {
            ads->initAdmobBanner(BannerId);
            ads->initAdmobInterstitial(InterstitialId);
            ads->InitOrvoadd(orvoid, true);
            ads->ShowInterstitail();
        }
        return;
    }
    if (prefs.readInt(keys::firsttime) != 0) {
        return;
    }
    prefs.writeText(keys::Store, "true");
    prefs.writeText(keys::GameFail, "true");
    prefs.writeText(keys::Admobbanner, "true");
    prefs.writeText(keys::APPID, AppID);
    prefs.writeText(keys::Admobebanner, BannerId);
    prefs.writeText(keys::Interstitial, InterstitialId);
    prefs.writeText(keys::orvo, orvoid);
    prefs.writeInt(keys::firsttime, 1);
    prefs.save();
}

void adInitialize::update() {
    if (Status.load()) {
        UpdateSavebook();
    }
}

std::string adInitialize::remoteDefault(TextKey key) const {
    if (key.name == keys::APPID.name) {
        return AppID;
    }
    if (key.name == keys::Admobebanner.name) {
        return BannerId;
    }
    if (key.name == keys::Interstitial.name) {
        return InterstitialId;
    }
    if (key.name == keys::orvo.name) {
        return orvoid;
    }
    return "true";
}

void adInitialize::UpdateSavebook() {
    auto* client = engine().service<RemoteConfigClient>();
    // Without a client there is nothing to read: the copy waits for one,
    // keeping Status set, as a failed read does.
    if (client == nullptr) {
        return;
    }
    Prefs prefs(engine().preferences());
    for (TextKey key : remoteMirroredKeys) {
        // Test mode keeps the player's own identifiers out of its session
        // and its session's out of the store.
        if (Test_ads && remoteValueKind(key) == RemoteValueKind::Identifier) {
            continue;
        }
        // A parameter the client knows nothing of yet (its defaults come
        // with the remote configuration's first answer, after this frame)
        // or the document leaves out keeps its default, never a blank.
        std::string name(key.name);
        std::string value = client->hasValue(name) ? client->getValue(name) : remoteDefault(key);
        if (!isAcceptedRemoteValue(key, value)) {
            logRefusedRemoteValue(key, value);
            continue;
        }
        prefs.writeText(key, value);
    }
    prefs.save();
    Status.store(false);
    if (adInitialize* current = Instance.get()) {
        current->InitializeIDs();
    }
}

void adInitialize::InitializeIDs() {
    Engine& e = engine();
    Prefs prefs(e.preferences());
    // In test mode the test identifiers stand for the whole session,
    // whatever the store or the remote configuration hold.
    auto id = [&](TextKey key) {
        return Test_ads ? remoteDefault(key) : prefs.readText(key);
    };
    if (AdSdk* sdk = e.service<AdSdk>()) {
        sdk->initialize(id(keys::APPID));
    }
    if (AdsManager* ads = AdsManager::Instance(e)) {
        ads->initAdmobBanner(id(keys::Admobebanner));
    }
    if (AdsManager* ads = AdsManager::Instance(e)) {
        ads->initAdmobInterstitial(id(keys::Interstitial));
    }
    if (AdsManager* ads = AdsManager::Instance(e)) {
        ads->InitOrvoadd(id(keys::orvo), Test_ads);
    }
}

}  // namespace pillars
