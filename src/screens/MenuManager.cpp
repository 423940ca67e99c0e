#include "screens/MenuManager.h"

#include <array>
#include <string>

#include "ads/ADCalling.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/TextLabel.h"
#include "prefs/Prefs.h"
#include "screens/mainpanelscritp.h"

namespace pillars {
namespace {

struct Exchange {
    std::int32_t diamonds;
    std::int32_t coins;
};
constexpr std::array<Exchange, 2> kExchanges{{{30, 50}, {10, 30}}};

struct StickOffer {
    std::int32_t price;
    const char* logLine;
};
constexpr std::array<StickOffer, 5> kSticks{{
    {30, "here stick one has been purchased"},
    {50, "here stick two has been purchased"},
    {80, "here stick third has been purchased"},
    {100, "here stick 4th has been purchased"},
    {150, "here stick 5th has been purchased"},
}};

}  // namespace

Ref<MenuManager> MenuManager::Instance;

void MenuManager::awake() { Instance = Ref<MenuManager>(this); }

void MenuManager::update() {
    Prefs prefs(engine().preferences());
    coinstxt->setText(std::to_string(prefs.readInt(Coins)));
    diamondstxt->setText(std::to_string(prefs.readInt(Diamonds)));
    std::int32_t chosenStick = prefs.readInt(keys::SelectedStick);
    for (std::size_t i = 0; i < stickCaptions.size() && i < kSticks.size(); ++i) {
        TextLabel* caption = stickCaptions[i].get();
        if (caption == nullptr) {
            continue;
        }
        auto number = static_cast<std::int32_t>(i) + 1;
        std::string name = "Stick " + std::to_string(number) + ": ";
        if (prefs.readInt(stickOwnedKeys[i]) != 1) {
            caption->setText(name + std::to_string(kSticks[i].price) + " coins");
        } else {
            caption->setText(name + (chosenStick == number ? "chosen" : "owned, use it"));
        }
    }
    std::int32_t chosenHero = prefs.readInt(keys::Player);
    for (std::size_t i = 0; i < heroChosenMarks.size(); ++i) {
        if (GameObject* mark = heroChosenMarks[i].get()) {
            mark->setActive(static_cast<std::int32_t>(i) == chosenHero);
        }
    }
}

void MenuManager::StartBtn() {
    MainPanel->setActive(false);
    ModePanel->setActive(true);
    if (ADCalling* calling = ADCalling::Instance(engine())) {
        calling->MapPanel();
    }
}

void MenuManager::ModeBack() {
    ModePanel->setActive(false);
    MainPanel->setActive(true);
}

void MenuManager::Play(std::int32_t i) {
    if (i < 1 || i > 5) {
        return;
    }
    engine().loadScene(engine().activeBuildPosition() + i);
}

// Every way into the store is the main menu's: the panel it leaves is
// closed and the store's ad is asked for.
void MenuManager::StoreBtn() {
    if (mainpanelscritp* menu = messages.get()) {
        menu->Storebtn();
        return;
    }
    MainPanel->setActive(false);
    StorePanel->setActive(true);
}

void MenuManager::purchasecoins(std::int32_t Diamond_Amount) {
    const Exchange* row = nullptr;
    for (const Exchange& e : kExchanges) {
        if (e.diamonds == Diamond_Amount) {
            row = &e;
        }
    }
    if (row == nullptr) {
        return;
    }
    Prefs prefs(engine().preferences());
    std::int32_t diamonds = prefs.readInt(Diamonds);
    if (diamonds < row->diamonds) {
        tell("You need " + std::to_string(row->diamonds) + " diamonds for this");
        return;
    }
    prefs.writeInt(Diamonds, diamonds - row->diamonds);
    prefs.writeInt(Coins, prefs.readInt(Coins) + row->coins);
    // What the player pays for is on disk at once, whatever happens next.
    prefs.save();
}

void MenuManager::PurchaseStick(std::int32_t StickNumber) {
    if (StickNumber < 1 || StickNumber > 5) {
        return;
    }
    auto index = static_cast<std::size_t>(StickNumber - 1);
    const StickOffer& offer = kSticks[index];
    Prefs prefs(engine().preferences());
    // A stick bought once is the player's: a tap on it puts it back in use.
    if (prefs.readInt(stickOwnedKeys[index]) == 1) {
        if (prefs.readInt(keys::SelectedStick) != StickNumber) {
            prefs.writeInt(keys::SelectedStick, StickNumber);
            prefs.save();
        }
        tell("Stick " + std::to_string(StickNumber) + " is in use");
        return;
    }
    std::int32_t coins = prefs.readInt(Coins);
    if (coins < offer.price) {
        return;
    }
    log::line(offer.logLine);
    prefs.writeInt(Coins, coins - offer.price);
    prefs.writeInt(stickOwnedKeys[index], 1);
    prefs.writeInt(keys::SelectedStick, StickNumber);
    prefs.save();
}

void MenuManager::tell(const std::string& msg) {
    if (mainpanelscritp* menu = messages.get()) {
        menu->Showmessage(msg);
    } else {
        log::line(msg);
    }
}

}  // namespace pillars
