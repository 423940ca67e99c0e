#include "scenes/AdObjects.h"

#include "ads/ADCalling.h"
#include "ads/AdmobNative.h"
#include "ads/AdsManager.h"
#include "ads/FireBaseConfig.h"
#include "ads/adInitialize.h"
#include "engine/Engine.h"
#include "engine/SoundListener.h"
#include "scenes/LaunchOptions.h"

namespace pillars {

void addAdObjects(Engine& engine) {
    GameObjectDef def;
    def.name = "AdsManager";
    GameObject& manager = engine.createObject(def);
    auto& ads = manager.addComponent<AdsManager>();
    // The top of the menu is the wallet's; the banner takes the bottom.
    ads.Banner = AdsManager::BannerPos::BottomCenter;
    ads.Native1 = AdsManager::Native1Pose::BottomCenter;
    ads.Native2 = AdsManager::Native2Pose::BottomCenter;
    manager.addComponent<SoundListener>();

    def.name = "ADCalling";
    GameObject& calling = engine.createObject(def);
    calling.addComponent<ADCalling>();
    calling.addComponent<AdmobNative>();

    // Our own identifiers, test mode off, as a release build carries them.
    def.name = "adInitialize";
    auto& ids = engine.createObject(def).addComponent<adInitialize>();
    ids.AppID = "pillars-app~0001";
    ids.BannerId = "pillars-app/banner-0001";
    ids.InterstitialId = "pillars-app/interstitial-0001";
    ids.orvoid = "pillars-video-0001";
    const auto* options = engine.service<LaunchOptions>();
    ids.Test_ads = options != nullptr && options->adTestMode;

    def.name = "FireBaseConfig";
    engine.createObject(def).addComponent<FireBaseConfig>();
}

}  // namespace pillars
