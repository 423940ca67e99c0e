#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Bounds.h"
#include "core/Task.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Ref.h"

namespace pillars {

class Button;
class Image;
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
    // Set from "sound" when the menu starts (on for a new player).
    bool sound = true;
    Ref<Button> soundbtn;
    ObjectRef soundobj;  // carries the menu's own sound source
    Ref<TextLabel> Message;
    // The video-for-bones button: drawn as unavailable while no video is
    // ready to be shown.
    Ref<Button> videoButton;
    // Where a message shows: on the first of these panels that is open, on
    // a plate of its own clear of that panel's buttons; else where it was.
    struct MessagePlace {
        ObjectRef panel;
        Bounds plate;
    };
    std::vector<MessagePlace> messagePlaces;
    Ref<Image> messagePlate;
    bool RewardReady = false;
    // Every panel that takes the screen, the main panel first. One is open
    // at a time; the exit question hides whichever is and its no button
    // brings that one back.
    std::vector<ObjectRef> panels;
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
    // The daily rewards window's close button: back to the main panel.
    void RewardBack();
    void ActiveNotification();
    void DeactiveNotification();
    void MoreGame();

    Task DeactiveMessage();

private:
    void applySound();
    // The main panel and its music give way to `panel`.
    void coverMainPanel(const ObjectRef& panel);
    GameObject* rewardWindow() const;

    std::vector<ObjectRef> beforeExit_;
    bool musicBeforeExit_ = true;
};

}  // namespace pillars
