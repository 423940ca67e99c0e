/*
 * Tests the menu's wallet, mode buttons and store on the real menu scene. A test writes balances
 * to the preferences, presses a button or calls the manager directly, and then compares the
 * preferences, captions, message and log. Wallet figures and stick captions are read after a
 * further frame, the message of a direct call at once. Tables of cases begin each round with a
 * reload, so that no open panel or changed scene is carried over.
 */
#include <optional>

#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "support/MenuFixture.h"
#include "support/SaveRecorder.h"

namespace pillars::test {
namespace {

class MenuManagerTest : public MenuTest {
protected:
    std::string coinsShown() { return modes().coinstxt->text(); }
    std::string diamondsShown() { return modes().diamondstxt->text(); }
    // A hidden message counts as empty whatever text it still holds, so "" in the tables means
    // that nothing is shown.
    std::string messageShown() {
        return menu().Message->gameObject().activeSelf() ? menu().Message->text() : std::string();
    }
    // A balance without a value is left unwritten, which is not the same as storing 0: the tests
    // use it for a player who has never had any.
    void setBalances(std::optional<std::int32_t> coins, std::optional<std::int32_t> diamonds) {
        if (coins) {
            prefs().writeInt(keys::Coins, *coins);
        }
        if (diamonds) {
            prefs().writeInt(keys::Diamond, *diamonds);
        }
    }
};

TEST_F(MenuManagerTest, WalletShowsTheStoredBalancesInPlainDigits) {
    EXPECT_EQ(coinsShown(), "0");
    EXPECT_EQ(diamondsShown(), "0");
    setBalances(1234567, -12);
    frames(1);
    EXPECT_EQ(coinsShown(), "1234567");
    EXPECT_EQ(diamondsShown(), "-12");
}

TEST_F(MenuManagerTest, ModesLoadTheScenesOneToFivePlacesOnAndNothingElse) {
    struct Case {
        std::int32_t i;
        const char* scene;
    };
    // The number is added to the menu's own build position, which is 0, so 3 loads position 3,
    // "play-swift". The values 0, 6 and -1 lie just outside the range or below it and must leave
    // the menu loaded.
    const Case cases[] = {{0, "mainmenu"}, {6, "mainmenu"},   {-1, "mainmenu"}, {1, "play"},
                          {2, "tutorial"}, {3, "play-swift"}, {4, "classic"},   {5, "play-narrow"}};
    for (const Case& c : cases) {
        // The case before may have left the menu, and the manager is found only in a scene that
        // has one.
        reload();
        modes().Play(c.i);
        frames(1);
        EXPECT_EQ(sceneName(), c.scene) << c.i;
    }
}

TEST_F(MenuManagerTest, ModeButtonsOpenAndBackCloses) {
    click("StartBtn");
    EXPECT_FALSE(modes().MainPanel->activeSelf());
    EXPECT_TRUE(modes().ModePanel->activeSelf());
    click("Play(3)");
    frames(1);
    EXPECT_EQ(sceneName(), "play-swift");
    reload();
    click("StartBtn");
    click("ModeBack");
    EXPECT_TRUE(modes().MainPanel->activeSelf());
    EXPECT_FALSE(modes().ModePanel->activeSelf());
}

// The wallet's shortcut and the store button are one way in: the main
// panel and its music close under the store.
TEST_F(MenuManagerTest, EveryWayIntoTheStoreClosesTheMainPanel) {
    // The names differ only in the case of one letter, yet they are two separate buttons.
    for (const char* way : {"Storebtn", "StoreBtn"}) {
        reload();
        tap(way);
        EXPECT_TRUE(modes().StorePanel->activeSelf()) << way;
        EXPECT_FALSE(modes().MainPanel->activeSelf()) << way;
        EXPECT_FALSE(modes().ModePanel->activeSelf()) << way;
        EXPECT_FALSE(menu().soundobj->activeSelf()) << way;
        tap("Storeback");
        EXPECT_TRUE(modes().MainPanel->activeSelf()) << way;
        EXPECT_TRUE(menu().soundobj->activeSelf()) << way;
    }
}

TEST_F(MenuManagerTest, ExchangeNeedsTheOfferedDiamondsAndTakesThem) {
    struct Case {
        std::int32_t offered;
        std::optional<std::int32_t> diamonds;
        std::int32_t coins;
        std::int32_t diamondsAfter;
        std::int32_t coinsAfter;
        const char* message;
    };
    // Two offers exist: 30 diamonds give 50 coins (5 becomes 55) and 10 give 30 (1 becomes 31,
    // with 35 of 45 diamonds left). Each is tried with exactly enough and with one too few. The 20
    // and the 0 are no offers, so they change nothing and show no message, even with 100 diamonds
    // at hand.
    const Case cases[] = {
        {30, 30, 5, 0, 55, ""},
        {30, 29, 5, 29, 5, "You need 30 diamonds for this"},
        {30, std::nullopt, 0, 0, 0, "You need 30 diamonds for this"},
        {10, 10, 0, 0, 30, ""},
        {10, 9, 0, 9, 0, "You need 10 diamonds for this"},
        {10, 45, 1, 35, 31, ""},
        {20, 100, 7, 100, 7, ""},
        {0, 100, 7, 100, 7, ""},
    };
    for (const Case& c : cases) {
        // The new store is assigned into the same object, so the address the engine holds stays
        // good. The reload then starts the menu on the empty balances.
        store = PreferenceStore::openInMemory();
        reload();
        setBalances(c.coins, c.diamonds);
        modes().purchasecoins(c.offered);
        EXPECT_EQ(prefs().readInt(keys::Diamond), c.diamondsAfter) << c.offered;
        EXPECT_EQ(prefs().readInt(keys::Coins), c.coinsAfter) << c.offered;
        EXPECT_EQ(messageShown(), c.message) << c.offered;
    }
}

TEST_F(MenuManagerTest, StickNeedsItsPriceTakesItAndIsKept) {
    struct Case {
        std::int32_t stick;
        std::int32_t coins;
        const char* logLine;  // empty: not bought
    };
    // Sticks 5 and 1, the dearest and the cheapest, are tried at their price and one coin below:
    // 150 coins leave 0, while 149 stay untouched. For 0 and 6 the 1000 coins would cover any
    // price, so it is the number itself that is refused.
    const Case cases[] = {
        {5, 150, "here stick 5th has been purchased"},
        {5, 149, ""},
        {1, 30, "here stick one has been purchased"},
        {1, 29, ""},
        {2, 50, "here stick two has been purchased"},
        {3, 80, "here stick third has been purchased"},
        {4, 100, "here stick 4th has been purchased"},
        {0, 1000, ""},
        {6, 1000, ""},
    };
    // Indexed by stick number; the 0 in front only fills the place of a stick that does not exist.
    const std::int32_t prices[] = {0, 30, 50, 80, 100, 150};
    for (const Case& c : cases) {
        store = PreferenceStore::openInMemory();
        reload();
        // Cleared after the reload, since the whole log is compared below and may hold only the
        // purchase.
        logs.clear();
        setBalances(c.coins, std::nullopt);
        modes().PurchaseStick(c.stick);
        bool bought = c.logLine[0] != '\0';
        EXPECT_EQ(logs.texts(), bought ? std::vector<std::string>{c.logLine} : std::vector<std::string>{})
            << c.stick;
        // The price is looked up only for a bought stick, so stick 6 never reads past the end of
        // the table.
        EXPECT_EQ(prefs().readInt(keys::Coins), bought ? c.coins - prices[c.stick] : c.coins) << c.stick;
        EXPECT_EQ(prefs().readInt(keys::SelectedStick), bought ? c.stick : 0) << c.stick;
        // The key at place k belongs to stick k + 1. The comparison turns into 1 for the stick
        // just bought and 0 for the others, so a purchase that marked a second stick as owned
        // would fail here.
        for (std::size_t k = 0; k < stickOwnedKeys.size(); ++k) {
            EXPECT_EQ(prefs().readInt(stickOwnedKeys[k]),
                      bought && static_cast<std::int32_t>(k) + 1 == c.stick)
                << c.stick << " owns " << k + 1;
        }
        EXPECT_EQ(messageShown(), "") << "a purchase the coins do not cover shows nothing";
    }
}

// What the player pays for, and what a watched video gives, must survive
// the game being killed right after.
TEST_F(MenuManagerTest, PaymentsAndRewardsAreSavedAtOnce) {
    // In place before the first payment, so that it can witness the saves the calls below make.
    SaveRecorder saves(store);
    setBalances(1000, 30);
    modes().purchasecoins(30);
    EXPECT_TRUE(saves.has("Diamond=0"));
    // The 1000 coins plus the 50 that 30 diamonds bring.
    EXPECT_TRUE(saves.has("Coins=1050"));
    modes().PurchaseStick(1);
    EXPECT_TRUE(saves.has("SelectedStick=1"));
    EXPECT_TRUE(saves.has("Stick1=1"));
    menu().GiveReward();
    EXPECT_TRUE(saves.has("cherry=5"));
}

// A stick is bought once; a tap on an owned one puts it back in use, and
// the store says which are owned and which one is in use.
TEST_F(MenuManagerTest, OwnedStickIsNotSoldAgainAndATapChoosesIt) {
    // Runs a frame first, so the captions reflect the latest tap. The result starts at stick 1, so
    // captions()[0] is that stick's.
    auto captions = [&] {
        frames(1);
        std::vector<std::string> out;
        for (int n = 1; n <= 5; ++n) {
            out.push_back(engine.findButton("PurchaseStick(" + std::to_string(n) + ")")
                              ->gameObject()
                              .getComponent<TextLabel>()
                              ->text());
        }
        return out;
    };
    setBalances(200, std::nullopt);
    tap("Storebtn");
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"Stick 1: 30 coins", "Stick 2: 50 coins", "Stick 3: 80 coins",
                                        "Stick 4: 100 coins", "Stick 5: 150 coins"}));
    // Stick 2 is bought before stick 1, so that stick 1 ends up in use and stick 2 is owned but
    // idle. The coins go from 200 to 150 to 120.
    tap("PurchaseStick(2)");
    tap("PurchaseStick(1)");
    ASSERT_EQ(prefs().readInt(keys::Coins), 120);
    ASSERT_EQ(prefs().readInt(keys::SelectedStick), 1);
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"Stick 1: chosen", "Stick 2: owned, use it", "Stick 3: 80 coins",
                                        "Stick 4: 100 coins", "Stick 5: 150 coins"}));
    // Set up only now: buying stick 2 above already stored the same choice, and that save must not
    // pass for the one made by the tap below.
    SaveRecorder saves(store);
    tap("PurchaseStick(2)");
    EXPECT_EQ(prefs().readInt(keys::Coins), 120) << "not sold again";
    EXPECT_EQ(prefs().readInt(keys::SelectedStick), 2);
    EXPECT_TRUE(saves.has("SelectedStick=2"));
    EXPECT_EQ(messageShown(), "Stick 2 is in use");
    EXPECT_EQ(captions()[0], "Stick 1: owned, use it");
    EXPECT_EQ(captions()[1], "Stick 2: chosen");
    // The run draws the one in use.
    prefs().writeInt(keys::First, 1);
    reload();
    // With First set, this button leads to the run; for a new player it opens the tutorial
    // instead.
    tap("playbuttonclick");
    frames(2);
    ASSERT_EQ(sceneName(), "play");
    bool drawn = false;
    for (GameObject* o : engine.objects()) {
        if (auto* sprite = o->getComponent<Sprite>(); sprite != nullptr && sprite->image() == "stick-2") {
            drawn = true;
        }
    }
    EXPECT_TRUE(drawn);
}

// The store marks the chosen hero.
TEST_F(MenuManagerTest, ChosenHeroIsMarked) {
    // The 0 stands for a player who has chosen nothing, so no button is pressed and the mark at
    // place 0 must be on. The choice outlives the reload, so the last round moves the mark from 3
    // to 1 and shows that the old one goes out.
    for (int hero : {0, 3, 1}) {
        if (hero != 0) {
            tap("Storebtn");
            tap("PlayerSelecion(" + std::to_string(hero) + ")");
        }
        frames(1);
        for (std::size_t k = 0; k < modes().heroChosenMarks.size(); ++k) {
            EXPECT_EQ(modes().heroChosenMarks[k]->activeSelf(), static_cast<int>(k) == hero)
                << hero << " " << k;
        }
        reload();
    }
}

// The store's ad and its analytics event come whichever way the player
// went in.
TEST_F(MenuManagerTest, EveryWayIntoTheStoreAsksForTheStoresAd) {
    for (const char* way : {"Storebtn", "StoreBtn"}) {
        reload();
        // Cleared after the reload, so that only what the tap itself logs is counted.
        logs.clear();
        tap(way);
        // Exactly one: both a way in that logs no event and one that logs it twice would fail.
        EXPECT_EQ(logs.count("Logging an Event: Store"), 1u) << way;
    }
}

}  // namespace
}  // namespace pillars::test
