#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Ref.h"
#include "prefs/PrefKeys.h"

namespace pillars {

class TextLabel;
class mainpanelscritp;

// The wallet (coins and diamonds), the mode selection, which loads one of
// the five scenes after this one, and the store's exchange and sticks.
//
// The store takes what it sells: an exchange needs the diamonds it offers
// and takes them, a stick needs its price in coins and takes it, and a
// bought stick is kept and becomes the one the run draws. A stick already
// owned is not sold again: a tap on it puts it back in use.
class MenuManager : public ComponentBase<MenuManager> {
public:
    static Ref<MenuManager> Instance;

    ObjectRef MainPanel;
    ObjectRef ModePanel;
    ObjectRef StorePanel;
    Ref<TextLabel> coinstxt;
    Ref<TextLabel> diamondstxt;
    // The main menu: where a refusal is told to the player (the log when
    // unset) and the one way into the store.
    Ref<mainpanelscritp> messages;
    // The store's stick captions, stick 1 first: the price, or owned, or
    // chosen for the one in use.
    std::vector<Ref<TextLabel>> stickCaptions;
    // One mark per hero, shown on the chosen one.
    std::vector<ObjectRef> heroChosenMarks;

    void awake() override;
    void update() override;

    void StartBtn();
    // Back from the modes to the main panel.
    void ModeBack();
    void Play(std::int32_t i);
    void StoreBtn();
    void purchasecoins(std::int32_t Diamond_Amount);
    void PurchaseStick(std::int32_t StickNumber);

private:
    void tell(const std::string& msg);

    IntKey Coins = keys::Coins;
    IntKey Diamonds = keys::Diamond;
};

}  // namespace pillars
