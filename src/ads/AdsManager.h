#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "services/AdSdk.h"
#include "services/Analytics.h"
#include "services/VideoNetwork.h"

namespace pillars {

class Engine;

// The one ad manager of the game: it survives scene loads and owns every ad
// object (the banner, two medium rectangles, the interstitials, the rewarded
// ad) and the link to analytics. Screens ask for ads through the
// switchboard (ADCalling); rewarded videos come back through GiveReward.
class AdsManager : public ComponentBase<AdsManager> {
public:
    // Where the banner and the two rectangles stand: one set of places, so
    // the rectangles' names are the banner's.
    enum class BannerPos {
        TopLeft = 0,
        TopCenter = 1,
        TopRight = 2,
        BottomLeft = 3,
        BottomCenter = 4,
        BottomRight = 5
    };
    using Native1Pose = BannerPos;
    using Native2Pose = BannerPos;

    // The shared instance; when none is registered yet, the first ad manager
    // found in the loaded scenes becomes it.
    static AdsManager* Instance(Engine& engine);

    std::shared_ptr<InterstitialAd> interstitial;
    std::shared_ptr<InterstitialAd> sp_interstitial;
    std::shared_ptr<InterstitialAd> ld_interstitial;
    std::shared_ptr<InterstitialAd> comp_interstitial;
    std::shared_ptr<InterstitialAd> pus_interstitial;
    std::shared_ptr<AdView> bannerView;
    std::shared_ptr<AdView> bannerView1;
    std::shared_ptr<AdView> BannerMedium;
    std::shared_ptr<RewardedAd> rewardBasedVideo;
    std::shared_ptr<RewardedAd> rewardedAd;
    bool showAdmobInsterstitial = false;
    bool SplashInter = false;
    bool LoadingInter = false;
    bool CompleteInter = false;
    bool PauseInter = false;
    std::string zoneId = "rewardedVideo";
    std::string FbBannerID;
    std::string FbRectID;
    std::string FbInterstitialID;
    std::int32_t Option = 0;
    DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;
    std::int32_t NumberOfTry = 3;
    std::string app;
    BannerPos Banner = BannerPos::TopCenter;
    Native1Pose Native1 = Native1Pose::BottomCenter;
    Native2Pose Native2 = Native2Pose::BottomCenter;

    void awake() override;
    void start() override;

    void LogEvent(const std::string& Message);

    void initAdmobBanner(const std::string& admobID);
    void InitAdmobRect(const std::string& AdmobRectID);
    void InitAdmobRect1(const std::string& AdmobRectID);
    void showBanner();
    void hideBanner();
    void ShowAdmobRect();
    void HideAdmobRect();
    void ShowAdmobRect1();
    void HideAdmobRect1();
    void ChangeRectPosition(std::int32_t Position);

    void initAdmobInterstitial(const std::string& interstitialID);
    void SP_initAdmobInterstitial(const std::string& interstitialID);
    void ShowInterstitail();
    void SP_ShowInterstitail();
    void InitOrvoadd(const std::string& _orvoid, bool Test_ads);
    void ShowOrvoAD();
    void OrvoBanner() {}
    void HideOrvoBanner() {}
    void Mediation();
    void PauseMediation();

    void ShowRewardedAd();
    void showRewardedOrvo();
    void GiveReward();
    void CreateAndLoadRewardedAd(const std::string& adUnitId);

protected:
    bool firebaseInitialized = false;
    bool BannerLoaded = false;
    bool RectLoaded = false;
    bool Rect1Loaded = false;

private:
    enum class ViewSlot { Banner, First, Second };
    // The regular interstitial and the splash one, each with the flag of a
    // show that waits for its load.
    enum class InterstitialSlot { Regular, Splash };

    // A show asked for by the screen loaded at the time: a view not loaded
    // yet shows once it is, also when it is built anew meanwhile.
    struct ShowWish {
        bool wanted = false;
        std::uint32_t sceneLoad = 0;
    };

    void InitializeFirebase();
    AdRequest CreateAdRequest() const;
    void initView(ViewSlot slot, const std::string& unitId);
    std::shared_ptr<AdView>& viewIn(ViewSlot slot);
    bool& loadedFlagOf(ViewSlot slot);
    ShowWish& wishOf(ViewSlot slot);
    void requestShow(ViewSlot slot);
    void requestHide(ViewSlot slot);
    bool showStillWanted(ViewSlot slot);
    std::shared_ptr<InterstitialAd>& interstitialIn(InterstitialSlot slot);
    // The screen shown: the scene loaded, and the open panel on top of it
    // (the last card open), if any.
    struct ScreenMark {
        std::uint32_t sceneLoad = 0;
        ObjectRef card;
    };
    ScreenMark screenNow() const;
    bool stillOn(const ScreenMark& screen) const;
    bool& showOnLoadOf(InterstitialSlot slot);
    // The screen on which the waiting show was asked for.
    ScreenMark& askedOnOf(InterstitialSlot slot);
    void initInterstitial(InterstitialSlot slot, const std::string& unitId);
    void requestInterstitial(InterstitialSlot slot);
    void showInterstitial(InterstitialSlot slot);
    void ShowRewardedOrvoADS();
    void onVideoResult(ShowResult result, std::int32_t route, std::uint32_t askedIn);
    bool adsRemoved() const;
    AdSdk* sdk() const;
    VideoNetwork* video() const;
    Analytics* analytics() const;

    ScreenMark interstitialAskedOn_;
    ScreenMark splashAskedOn_;
    ShowWish bannerWish_;
    ShowWish rectWish_;
    ShowWish rect1Wish_;
};

}  // namespace pillars
