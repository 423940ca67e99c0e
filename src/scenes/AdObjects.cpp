#include "scenes/AdObjects.h"

#include "ads/ADCalling.h"
#include "ads/AdmobNative.h"
#include "ads/AdsManager.h"
#include "platform/Engine.h"
#include "platform/SoundListener.h"

namespace pillars {

void addAdObjects(Engine& engine) {
    GameObjectDef def;
    def.name = "AdsManager";
    GameObject& manager = engine.createObject(def);
    auto& ads = manager.addComponent<AdsManager>();
    ads.Banner = AdsManager::BannerPos::TopCenter;
    ads.Native1 = AdsManager::Native1Pose::BottomCenter;
    ads.Native2 = AdsManager::Native2Pose::BottomCenter;
    manager.addComponent<SoundListener>();

    def.name = "ADCalling";
    GameObject& calling = engine.createObject(def);
    calling.addComponent<ADCalling>();
    calling.addComponent<AdmobNative>();
}

}  // namespace pillars
