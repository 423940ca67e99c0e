#pragma once

#include <cstdint>
#include <string>

#include "platform/Component.h"
#include "platform/ObjectRef.h"
#include "platform/Ref.h"
#include "platform/Task.h"

namespace pillars {

class Button;
class DailyRewardsPanel;
class TextLabel;

// The main menu: play (the run, or the tutorial until it is done), the sound
// switch, the exit question, the store panel, the hero choice, a video for 5
// bones, the daily rewards and the link to our other games. Messages show in
// one line for 2 s.
class mainpanelscritp : public ComponentBase<mainpanelscritp> {
public:
    // The menu of the loaded scene.
    static Ref<mainpanelscritp> Instance;

    ObjectRef mainpanel;
    ObjectRef exitpanel;
    ObjectRef StorePanel;
    ObjectRef Notification;
    std::string soundon = "icon-sound-on";
    std::string soundoff = "icon-sound-off";
    Ref<DailyRewardsPanel> RewardPanel;
    // Starts on at every load, whatever "sound" holds.
    bool sound = true;
    Ref<Button> soundbtn;
    ObjectRef soundobj;  // carries the menu's own sound source
    Ref<TextLabel> Message;
    bool RewardReady = false;
    // Where MoreGame leads.
    std::string MoreGamesLink = "https://pillars.example/games";

    void awake() override;
    void start() override;
    void update() override;

    void playbuttonclick();
    void soundbutton();
    void Exitbtn();
    void yesbuttonclick();
    void nobuttonclick();
    void Storebtn();
    void Storeback();
    void PlayerSelecion(std::int32_t i);
    void Showmessage(const std::string& msg);
    void WatchVideo();
    void GiveReward();
    void RewardBtn();
    void ActiveNotification();
    void DeactiveNotification();
    void MoreGame();

    Task DeactiveMessage();
};

}  // namespace pillars
