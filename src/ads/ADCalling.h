#pragma once

#include "engine/Component.h"

namespace pillars {

class Engine;

// The switchboard: the one place where a screen asks for its own ad. Each
// operation reads that screen's flag afresh and, when it is on, asks the ad
// manager for the screen's ad; most also report the screen to analytics.
class ADCalling : public ComponentBase<ADCalling> {
public:
    // The shared instance; when none is registered yet, the first switchboard
    // found in the loaded scenes becomes it.
    static ADCalling* Instance(Engine& engine);

    void awake() override;

    // Screens.
    void AdmobBanner();
    void MainPanel();
    void SettingPanel();
    void Store();
    void MapPanel();
    void LevelPanel();
    void LoadingPanel();
    void GameWinPanel();
    void GameFailPanel();
    void GamePausePanel();
    void ExitPanel();

    // Rectangles.
    void NativeExitPanel();
    void NativeGameWinPanel();
    void NativeGameFailPanel();
    void NativeGamePausePanel();
    void NativeMainPanel();
    void NativeSplash();
    void NativeMapPanel();
    void NativeSettingPanel();
    void NativeStorePanel();
    void NativeLevelPanel();
    void NativeLoadingPanel();

    // Hiding.
    void MenuBack();
    void Resume();
    void Home();
};

}  // namespace pillars
