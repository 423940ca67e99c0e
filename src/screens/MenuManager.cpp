#include "screens/MenuManager.h"

#include <array>
#include <string>

#include "ads/ADCalling.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/TextLabel.h"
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

void MenuManager::StoreBtn() { StorePanel->setActive(true); }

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
    if (prefs.readInt(stickOwnedKeys[index]) == 1) {
        tell("You already have this stick");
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
