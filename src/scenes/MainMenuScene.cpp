#include "scenes/MainMenuScene.h"

#include <array>
#include <string>

#include "engine/SoundSource.h"
#include "scenes/AdObjects.h"
#include "scenes/LaunchOptions.h"
#include "scenes/SceneKit.h"
#include "screens/IntegrationTimedRewards.h"
#include "screens/Looks.h"
#include "screens/MAINBGRANDOM.h"
#include "screens/MenuManager.h"
#include "screens/PlayerSelection.h"
#include "screens/mainpanelscritp.h"
#include "services/DailyRewards.h"

namespace pillars {
namespace {

using kit::button;
using kit::card;
using kit::label;
using kit::object;
using kit::picture;

// What the mode buttons lead to: the scenes one to five places after this
// one in the build list.
constexpr std::array<const char*, 5> kModeNames{
    "The run", "How to play", "Swift run", "Classic run", "Narrow pillars",
};

constexpr std::array<const char*, 5> kStickCaptions{
    "Stick 1: 30 coins", "Stick 2: 50 coins", "Stick 3: 80 coins", "Stick 4: 100 coins", "Stick 5: 150 coins",
};

// Screen height over width: a rect's height in widths.
constexpr float kScreenAspectInverse = 16.0f / 9.0f;
// An icon button's picture keeps its symbol in a fixed end, square to the
// button's height and 80/112 of it wide; the rest of the face stretches.
constexpr float kIconEnd = 80.0f / 112.0f;

// A button with its icon at the left end and the caption beside it, never
// over it. The caption keeps to one line, drawn smaller when too long for
// the room left: its box is too low for two.
Button& iconButton(Engine& e, GameObject& parent, const std::string& name, Bounds rect,
                   const std::string& caption, std::function<void()> onClick, const std::string& icon) {
    Button& b = button(e, parent, name, rect, "", std::move(onClick), icon);
    float height = rect.max.y - rect.min.y;
    float iconWidth = height * kScreenAspectInverse * kIconEnd;
    label(b.gameObject(), caption,
          {{rect.min.x + iconWidth + 0.01f, rect.min.y + 0.2f * height},
           {rect.max.x - 0.015f, rect.max.y - 0.2f * height}},
          0.028f, kit::kCaption);
    return b;
}

std::string call(const char* operation, int argument) {
    return std::string(operation) + "(" + std::to_string(argument) + ")";
}

}  // namespace

void buildMainMenuScene(Engine& e) {
    addAdObjects(e);

    // Scenery: a matching pair of pictures, drawn afresh at every visit.
    GameObject& scenery = object(e, "background");
    auto& backdrop = picture(scenery, "background-dusk", {{0, 0}, {1, 1}});
    GameObject& groundObject = object(e, "foreground", &scenery);
    auto& ground = picture(groundObject, "foreground-dusk", {{0, 0}, {1, 0.3f}});
    auto& pictures = scenery.addComponent<MAINBGRANDOM>();
    pictures.bgs = {Ref<Image>(&backdrop), Ref<Image>(&ground)};
    pictures.bgsprites = {"background-dusk", "background-night", "background-dawn"};
    pictures.forgroundsprite = {"foreground-dusk", "foreground-night", "foreground-dawn"};

    GameObject& canvas = object(e, "canvas");
    auto& menu = canvas.addComponent<mainpanelscritp>();
    Ref<mainpanelscritp> m(&menu);
    GameObject& managerObject = object(e, "MenuManager", &canvas);
    auto& modes = managerObject.addComponent<MenuManager>();
    Ref<MenuManager> mm(&modes);

    // The wallet, over every panel.
    GameObject& wallet = object(e, "wallet", &canvas);
    picture(object(e, "walletplate", &wallet), "panel", {{0.02f, 0.93f}, {0.98f, 0.99f}}, {1, 1, 1, 0.8f});
    picture(object(e, "coinicon", &wallet), "icon-coin", {{0.05f, 0.94f}, {0.11f, 0.98f}});
    // Up to the cart button's edge and no further: a long balance is drawn
    // smaller, never under it.
    auto& coins = label(object(e, "coinstxt", &wallet), "0", {{0.12f, 0.935f}, {0.425f, 0.985f}}, 0.035f);
    picture(object(e, "diamondicon", &wallet), "icon-diamond", {{0.55f, 0.94f}, {0.61f, 0.98f}});
    auto& diamonds =
        label(object(e, "diamondstxt", &wallet), "0", {{0.62f, 0.935f}, {0.95f, 0.985f}}, 0.035f);

    // The menu's music, switched by the sound button.
    GameObject& music = object(e, "soundobj");
    music.addComponent<SoundSource>(SoundClip{"menu-music"}, true, true);

    // The main panel. Its lowest row stands clear of the banner at the
    // bottom of the screen (the wallet has the top).
    GameObject& mainpanel = object(e, "mainpanel", &canvas);
    label(object(e, "title", &mainpanel), "pillars", {{0.17f, 0.77f}, {0.81f, 0.895f}}, 0.09f)
        .setBacking(kit::kTextPlate);
    GameObject& heroes = object(e, "heroes", &mainpanel);
    auto& shown = heroes.addComponent<PlayerSelection>();
    for (std::size_t i = 0; i < heroLooks.size(); ++i) {
        GameObject& hero = object(e, "hero" + std::to_string(i), &heroes);
        picture(hero, std::string(heroLooks[i]), {{0.4f, 0.53f}, {0.6f, 0.71f}});
        shown.Player.push_back(ObjectRef(&hero));
    }
    Ref<PlayerSelection> shownRef(&shown);
    // Each panel's default button is what a confirming key presses before
    // the focus is moved: play, the first run, and the way out of the rest.
    button(e, mainpanel, "playbuttonclick", {{0.25f, 0.435f}, {0.75f, 0.515f}}, "Play", [m] {
        m->playbuttonclick();
    }).setDefaultFocus(true);
    button(e, mainpanel, "StartBtn", {{0.25f, 0.35f}, {0.75f, 0.42f}}, "Modes", [mm] { mm->StartBtn(); });
    iconButton(
        e, mainpanel, "Storebtn", {{0.08f, 0.26f}, {0.48f, 0.33f}}, "Store", [m] { m->Storebtn(); },
        "icon-store");
    Button& videoButton = iconButton(
        e, mainpanel, "WatchVideo", {{0.52f, 0.26f}, {0.92f, 0.33f}}, "5 free bones",
        [m] { m->WatchVideo(); }, "icon-video");
    button(e, mainpanel, "RewardBtn", {{0.08f, 0.17f}, {0.48f, 0.24f}}, "Daily reward",
           [m] { m->RewardBtn(); });
    GameObject& notification = object(e, "Notification", &mainpanel, false);
    picture(notification, "notification-dot", {{0.43f, 0.22f}, {0.49f, 0.25f}});
    button(e, mainpanel, "MoreGame", {{0.52f, 0.17f}, {0.92f, 0.24f}}, "More games", [m] { m->MoreGame(); });
    Button& soundButton = button(
        e, mainpanel, "soundbutton", {{0.84f, 0.84f}, {0.96f, 0.9f}}, "", [m] { m->soundbutton(); },
        "icon-sound-on");
    // A shortcut from the wallet into the store, the same way in as the
    // store button.
    button(
        e, mainpanel, "StoreBtn", {{0.44f, 0.935f}, {0.52f, 0.985f}}, "", [mm] { mm->StoreBtn(); },
        "icon-store");
    button(e, mainpanel, "Exitbtn", {{0.04f, 0.095f}, {0.3f, 0.155f}}, "Exit", [m] { m->Exitbtn(); });

    // Mode selection.
    GameObject& modePanel = object(e, "ModePanel", &canvas, false);
    card(e, modePanel, {{0.08f, 0.18f}, {0.92f, 0.86f}});
    label(object(e, "modetitle", &modePanel), "Choose a run", {{0.15f, 0.76f}, {0.85f, 0.83f}}, 0.05f);
    for (int i = 1; i <= 5; ++i) {
        float top = 0.72f - 0.09f * static_cast<float>(i - 1);
        button(e, modePanel, call("Play", i), {{0.18f, top - 0.07f}, {0.82f, top}}, kModeNames[i - 1],
               [mm, i] { mm->Play(i); })
            .setDefaultFocus(i == 1);
    }
    button(e, modePanel, "ModeBack", {{0.3f, 0.21f}, {0.7f, 0.27f}}, "Back", [mm] { mm->ModeBack(); });

    // The store: diamonds for coins, sticks for coins, and the heroes.
    GameObject& storePanel = object(e, "StorePanel", &canvas, false);
    card(e, storePanel, {{0.04f, 0.06f}, {0.96f, 0.91f}});
    label(object(e, "storetitle", &storePanel), "Store", {{0.2f, 0.83f}, {0.8f, 0.89f}}, 0.05f);
    button(e, storePanel, call("purchasecoins", 30), {{0.1f, 0.765f}, {0.9f, 0.82f}},
           "50 coins for 30 diamonds", [mm] { mm->purchasecoins(30); });
    button(e, storePanel, call("purchasecoins", 10), {{0.1f, 0.7f}, {0.9f, 0.755f}},
           "30 coins for 10 diamonds", [mm] { mm->purchasecoins(10); });
    for (int n = 1; n <= 5; ++n) {
        float top = 0.685f - 0.062f * static_cast<float>(n - 1);
        GameObject& look = object(e, "stick" + std::to_string(n) + "look", &storePanel);
        picture(look, std::string(stickLooks[static_cast<std::size_t>(n)]),
                {{0.1f, top - 0.055f}, {0.16f, top}});
        Button& buy = button(e, storePanel, call("PurchaseStick", n), {{0.2f, top - 0.055f}, {0.9f, top}},
                             kStickCaptions[n - 1], [mm, n] { mm->PurchaseStick(n); });
        modes.stickCaptions.push_back(Ref<TextLabel>(buy.gameObject().getComponent<TextLabel>()));
    }
    label(object(e, "herotitle", &storePanel), "Heroes", {{0.2f, 0.33f}, {0.8f, 0.38f}}, 0.04f);
    for (int i = 0; i < static_cast<int>(heroLooks.size()); ++i) {
        float left = 0.08f + 0.215f * static_cast<float>(i);
        button(
            e, storePanel, call("PlayerSelecion", i), {{left, 0.2f}, {left + 0.19f, 0.32f}}, "",
            [m, shownRef, i] {
                m->PlayerSelecion(i);
                shownRef->ShowChosen();
            },
            std::string(heroLooks[static_cast<std::size_t>(i)]));
        GameObject& mark = object(e, "herochosen" + std::to_string(i), &storePanel, false);
        label(mark, "chosen", {{left, 0.17f}, {left + 0.19f, 0.2f}}, 0.022f, {1, 0.85f, 0.3f, 1});
        modes.heroChosenMarks.push_back(ObjectRef(&mark));
    }
    button(e, storePanel, "Storeback", {{0.3f, 0.09f}, {0.7f, 0.16f}}, "Back", [m] {
        m->Storeback();
    }).setDefaultFocus(true);

    // The daily rewards: the window is the first child of the panel's object.
    GameObject& rewardsObject = object(e, "DailyRewards", &canvas);
    auto& rewards = rewardsObject.addComponent<DailyRewards>();
    const char* coinUnit = IntegrationTimedRewards::CoinsUnit;
    const char* diamondUnit = IntegrationTimedRewards::DiamondsUnit;
    rewards.prizes = {{coinUnit, 10},    {coinUnit, 20}, {diamondUnit, 5}, {coinUnit, 30},
                      {diamondUnit, 10}, {coinUnit, 50}, {diamondUnit, 30}};
    rewardsObject.addComponent<IntegrationTimedRewards>();
    rewards.OnClaimReady.add([m] {
        if (mainpanelscritp* menuNow = m.get()) {
            menuNow->ActiveNotification();
        }
    });
    rewards.OnClaimPrize.add([m](int) {
        if (mainpanelscritp* menuNow = m.get()) {
            menuNow->DeactiveNotification();
        }
    });
    GameObject& rewardPanel = object(e, "RewardPanel", &canvas);
    auto& panel = rewardPanel.addComponent<DailyRewardsPanel>();
    Ref<DailyRewardsPanel> panelRef(&panel);
    GameObject& window = object(e, "RewardWindow", &rewardPanel, false);
    card(e, window, {{0.06f, 0.1f}, {0.94f, 0.88f}});
    label(object(e, "rewardtitle", &window), "Daily rewards", {{0.15f, 0.8f}, {0.85f, 0.86f}}, 0.05f);
    for (int i = 0; i < static_cast<int>(rewards.prizes.size()); ++i) {
        float top = 0.78f - 0.075f * static_cast<float>(i);
        auto& prizeLabel = label(object(e, "prize" + std::to_string(i), &window), "",
                                 {{0.08f, top - 0.06f}, {0.62f, top}}, 0.026f);
        Button& claim = button(e, window, call("Claim", i), {{0.64f, top - 0.06f}, {0.9f, top}}, "Claim",
                               [panelRef, i] { panelRef->Claim(i); });
        panel.prizeLabels.push_back(Ref<TextLabel>(&prizeLabel));
        panel.claimButtons.push_back(Ref<Button>(&claim));
    }
    auto& status = label(object(e, "rewardstatus", &window), "", {{0.1f, 0.2f}, {0.9f, 0.25f}}, 0.03f);
    panel.status = Ref<TextLabel>(&status);
    button(e, window, "Close", {{0.3f, 0.12f}, {0.7f, 0.18f}}, "Close", [m] {
        m->RewardBack();
    }).setDefaultFocus(true);

    // The exit question, made last of the panels so that it lies on top of
    // the store, over which the back key may show it.
    GameObject& exitpanel = object(e, "exitpanel", &canvas, false);
    card(e, exitpanel, {{0.08f, 0.37f}, {0.92f, 0.68f}});
    label(object(e, "exitquestion", &exitpanel), "Leave the game?", {{0.15f, 0.56f}, {0.85f, 0.63f}}, 0.045f);
    button(e, exitpanel, "yesbuttonclick", {{0.15f, 0.42f}, {0.47f, 0.5f}}, "Yes",
           [m] { m->yesbuttonclick(); });
    button(e, exitpanel, "nobuttonclick", {{0.53f, 0.42f}, {0.85f, 0.5f}}, "No", [m] {
        m->nobuttonclick();
    }).setDefaultFocus(true);

    // Messages sit on a plate of their own, readable over any panel.
    GameObject& messageObject = object(e, "Message", &canvas, false);
    auto& plate =
        picture(messageObject, "panel", {{0.03f, 0.455f}, {0.97f, 0.545f}}, {0.1f, 0.1f, 0.15f, 0.92f});
    auto& message = label(messageObject, "", {{0.05f, 0.47f}, {0.95f, 0.53f}}, 0.03f, {1, 0.85f, 0.3f, 1});

    menu.mainpanel = ObjectRef(&mainpanel);
    menu.exitpanel = ObjectRef(&exitpanel);
    menu.StorePanel = ObjectRef(&storePanel);
    menu.Notification = ObjectRef(&notification);
    menu.soundbtn = Ref<Button>(&soundButton);
    menu.soundobj = ObjectRef(&music);
    menu.Message = Ref<TextLabel>(&message);
    menu.videoButton = Ref<Button>(&videoButton);
    menu.messagePlate = Ref<Image>(&plate);
    // Over the store's heroes' title, just above the heroes; on the main
    // panel between the hero and the title, clear of play.
    menu.messagePlaces = {{ObjectRef(&storePanel), {{0.06f, 0.325f}, {0.94f, 0.39f}}},
                          {ObjectRef(&mainpanel), {{0.03f, 0.7f}, {0.97f, 0.785f}}}};
    menu.panels = {ObjectRef(&mainpanel), ObjectRef(&modePanel), ObjectRef(&storePanel), ObjectRef(&window)};
    if (const auto* options = e.service<LaunchOptions>()) {
        menu.MoreGamesLink = options->moreGamesUrl;
    }

    modes.MainPanel = ObjectRef(&mainpanel);
    modes.ModePanel = ObjectRef(&modePanel);
    modes.StorePanel = ObjectRef(&storePanel);
    modes.coinstxt = Ref<TextLabel>(&coins);
    modes.diamondstxt = Ref<TextLabel>(&diamonds);
    modes.messages = m;
}

}  // namespace pillars
