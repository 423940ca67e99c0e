#pragma once

#include <atomic>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "prefs/PrefKeys.h"

namespace pillars {

// The advertising identifiers of the build. Seeds the store at the first
// start, copies the remote values into it whenever fresh ones arrive, and
// initialises the ads from the store; in test mode it uses the ad network's
// published test identifiers.
class adInitialize : public ComponentBase<adInitialize> {
public:
    adInitialize() = default;
    // A copy has its own flag.
    adInitialize(const adInitialize& other);

    std::string AppID;
    std::string BannerId;
    std::string AdmobRect;
    std::string AdmobRect1;
    std::string NativeID;
    std::string InterstitialId;
    std::string SplashInterstitial;
    std::string LoadinInterstitial;
    std::string CompleteInterstitial;
    std::string PauseInterstitial;
    std::string orvoid;
    std::string admobRewardedVideo;
    std::string FbBanner;
    std::string FbRect;
    std::string FbInterstitial;
    std::string BannerURL;
    std::string RectURL;
    std::string BannerClickURL;
    std::string RectClickURL;
    bool Test_ads = false;
    // A copy of the remote values is pending. Raised from the remote
    // configuration's thread, read and cleared here on the main thread.
    std::atomic<bool> Status{false};

    // The one created last.
    static Ref<adInitialize> Instance;
    // Raises Status of the one created last, from any thread; false when
    // there is none.
    static bool raiseInstanceStatus();

    void awake() override;
    void update() override;
    void onDestroy() override;
    ~adInitialize() override;

    void UpdateSavebook();
    void InitializeIDs();

    // The value a remote ad parameter has when the document says nothing of
    // it: "true" for the three flags, this component's identifiers for the
    // four others. The remote configuration hands these to its client.
    std::string remoteDefault(TextKey key) const;

private:
    void unpublish();
};

}  // namespace pillars
