#include "ads/ADCalling.h"

#include "ads/AdsManager.h"
#include "engine/Engine.h"
#include "engine/SharedInstance.h"
#include "prefs/Prefs.h"

namespace pillars {
namespace {

using ManagerOp = void (AdsManager::*)();
using OwnOp = void (ADCalling::*)();

// One screen: its flag; what the ad manager does when the flag is on; the
// rectangle asked for whatever the flag says; the analytics event.
struct Screen {
    FlagKey flag;
    ManagerOp whenOn;
    OwnOp rectangle;
    const char* event;
};

bool flagOn(Engine& e, FlagKey key) { return Prefs(e.preferences()).isOn(key); }

void runScreen(ADCalling& self, const Screen& s) {
    Engine& e = self.engine();
    AdsManager* ads = AdsManager::Instance(e);
    if (flagOn(e, s.flag) && ads != nullptr) {
        (ads->*s.whenOn)();
    }
    if (s.rectangle != nullptr) {
        (self.*s.rectangle)();
    }
    if (s.event != nullptr && ads != nullptr) {
        ads->LogEvent(s.event);
    }
}

void runRectangle(ADCalling& self, FlagKey flag, ManagerOp show) {
    Engine& e = self.engine();
    AdsManager* ads = AdsManager::Instance(e);
    if (flagOn(e, flag) && ads != nullptr) {
        (ads->*show)();
    }
}

}  // namespace

ADCalling* ADCalling::Instance(Engine& engine) { return SharedInstance<ADCalling>::find(engine); }

void ADCalling::awake() { SharedInstance<ADCalling>::claim(*this); }

void ADCalling::AdmobBanner() {
    runScreen(*this, {keys::Admobbanner, &AdsManager::showBanner, nullptr, nullptr});
}

void ADCalling::MainPanel() {
    runScreen(*this, {keys::MainMenu, &AdsManager::ShowInterstitail, nullptr, "MainMenuPanel"});
}

void ADCalling::SettingPanel() {
    runScreen(*this, {keys::SettingPanel, &AdsManager::ShowInterstitail, &ADCalling::NativeSettingPanel,
                      "Settingpanel"});
}

void ADCalling::Store() { runScreen(*this, {keys::Store, &AdsManager::ShowInterstitail, nullptr, "Store"}); }

void ADCalling::MapPanel() {
    runScreen(*this, {keys::MapSelection, &AdsManager::ShowInterstitail, &ADCalling::NativeMapPanel,
                      "ModeSelection"});
}

void ADCalling::LevelPanel() {
    runScreen(*this, {keys::levelPanel, &AdsManager::ShowInterstitail, &ADCalling::NativeLevelPanel,
                      "LevelSelectionPanel"});
}

void ADCalling::LoadingPanel() {
    runScreen(*this, {keys::Loading, &AdsManager::ShowInterstitail, &ADCalling::NativeLoadingPanel,
                      "LoadingScreen"});
}

void ADCalling::GameWinPanel() {
    runScreen(*this, {keys::GameWin, &AdsManager::ShowInterstitail, &ADCalling::NativeGameWinPanel, nullptr});
}

void ADCalling::GameFailPanel() {
    runScreen(*this, {keys::GameFail, &AdsManager::PauseMediation, nullptr, nullptr});
}

void ADCalling::GamePausePanel() {
    runScreen(*this,
              {keys::GamePause, &AdsManager::Mediation, &ADCalling::NativeGamePausePanel, "GamePausePanel"});
}

void ADCalling::ExitPanel() {
    runScreen(*this, {keys::ExitPanel, &AdsManager::Mediation, &ADCalling::NativeExitPanel, "ExitPanel"});
}

void ADCalling::NativeExitPanel() { runRectangle(*this, keys::Native_Exit, &AdsManager::ShowAdmobRect); }

void ADCalling::NativeGameWinPanel() {
    runRectangle(*this, keys::Native_GameWin, &AdsManager::ShowAdmobRect1);
}

void ADCalling::NativeGameFailPanel() {
    runRectangle(*this, keys::Native_GameFail, &AdsManager::ShowAdmobRect1);
}

void ADCalling::NativeGamePausePanel() {
    runRectangle(*this, keys::Native_Pause, &AdsManager::ShowAdmobRect1);
}

void ADCalling::NativeMainPanel() { runRectangle(*this, keys::Native_MainPanel, &AdsManager::ShowAdmobRect); }

void ADCalling::NativeSplash() { runRectangle(*this, keys::Native_splash, &AdsManager::ShowAdmobRect); }

void ADCalling::NativeMapPanel() { runRectangle(*this, keys::Native_MapPanel, &AdsManager::ShowAdmobRect); }

void ADCalling::NativeSettingPanel() {
    runRectangle(*this, keys::Native_Setting, &AdsManager::ShowAdmobRect);
}

void ADCalling::NativeStorePanel() { runRectangle(*this, keys::Native_Store, &AdsManager::ShowAdmobRect); }

void ADCalling::NativeLevelPanel() { runRectangle(*this, keys::Native_Level, &AdsManager::ShowAdmobRect); }

void ADCalling::NativeLoadingPanel() {
    runRectangle(*this, keys::Native_loading, &AdsManager::ShowAdmobRect);
}

void ADCalling::MenuBack() {
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->hideBanner();
        ads->HideAdmobRect();
    }
}

void ADCalling::Resume() {
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->HideAdmobRect1();
        ads->hideBanner();
    }
}

void ADCalling::Home() {
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->hideBanner();
        ads->HideAdmobRect1();
    }
}

}  // namespace pillars
