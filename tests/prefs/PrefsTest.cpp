#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "prefs/PrefKeys.h"
#include "prefs/Prefs.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

// A key can only be used with its own type; a flag is a text, not the reverse.
template <typename Key>
concept ReadsAsText = requires(Prefs& p, Key key) {
    p.readText(key);
};
template <typename Key>
concept WritesAsInt = requires(Prefs& p, Key key) {
    p.writeInt(key, 1);
};
template <typename Key>
concept ReadsAsFlag = requires(Prefs& p, Key key) {
    p.isOn(key);
};
static_assert(!ReadsAsText<IntKey> && !WritesAsInt<TextKey> && !WritesAsInt<FlagKey>);
static_assert(!ReadsAsFlag<TextKey> && !ReadsAsFlag<IntKey>);
static_assert(ReadsAsText<FlagKey>);

class PrefsTest : public ::testing::Test {
protected:
    PreferenceStore store_ = PreferenceStore::openInMemory();
    Prefs prefs_{store_};
};

TEST_F(PrefsTest, AdFlagIsOnOnlyForTrueOrTrueWithCapital) {
    struct Case {
        std::optional<std::string> stored;
        bool on;
    };
    const std::vector<Case> cases{
        {"true", true},   {"True", true},   {"TRUE", false},       {"true ", false},
        {" true", false}, {"1", false},     {"", false},           {"yes", false},
        {"tRue", false},  {"false", false}, {std::nullopt, false},
    };
    for (const Case& c : cases) {
        PreferenceStore store = PreferenceStore::openInMemory();
        Prefs prefs(store);
        if (c.stored) {
            prefs.writeText(keys::GamePause, *c.stored);
        }
        EXPECT_EQ(prefs.isOn(keys::GamePause), c.on) << "stored: " << c.stored.value_or("<missing>");
    }
}

TEST_F(PrefsTest, BestScoreKeepsTheHighestAndStoresTheFirstWhateverItIs) {
    struct Case {
        std::optional<std::int32_t> stored;
        std::int32_t score;
        std::int32_t best;
    };
    const std::vector<Case> cases{
        {std::nullopt, 5, 5}, {std::nullopt, 0, 0}, {4, 4, 4}, {9, 3, 9}, {3, 9, 9}, {0, 1, 1},
    };
    for (const Case& c : cases) {
        PreferenceStore store = PreferenceStore::openInMemory();
        Prefs prefs(store);
        if (c.stored) {
            prefs.writeInt(keys::best, *c.stored);
        }
        EXPECT_EQ(applyBestScore(prefs, c.score), c.best) << c.stored.value_or(-1) << " then " << c.score;
        EXPECT_TRUE(prefs.has(keys::best));
        EXPECT_EQ(store.readInt("best"), c.best);
    }
}

TEST_F(PrefsTest, KeysReachTheStoreUnderTheirOwnNames) {
    prefs_.writeInt(keys::Removeads, 1);
    prefs_.writeText(keys::Admobebanner, "banner-id");
    prefs_.writeText(keys::Admobbanner, "True");
    EXPECT_EQ(store_.readInt("Removeads"), 1);
    EXPECT_EQ(store_.readText("Admobebanner"), "banner-id");
    EXPECT_TRUE(prefs_.isOn(keys::Admobbanner));
    EXPECT_FALSE(prefs_.isOn(keys::Store));

    EXPECT_EQ(prefs_.readInt(keys::MY_REWARD_KEY, 0), 0);
    EXPECT_EQ(prefs_.readInt(keys::MY_REWARD_KEY, 11), 11);
    EXPECT_FALSE(prefs_.has(keys::MY_REWARD_KEY));
}

TEST_F(PrefsTest, KeyTableUsesEachNameOnceWithOneKind) {
    std::set<std::string_view> names;
    auto addUnique = [&names](std::string_view name) {
        EXPECT_TRUE(names.insert(name).second) << name;
    };
    for (IntKey key : integerKeys) {
        addUnique(key.name);
        EXPECT_EQ(gameKindOf(key.name), PreferenceKind::Integer) << key.name;
    }
    for (FlagKey key : adFlagKeys) {
        addUnique(key.name);
        EXPECT_EQ(gameKindOf(key.name), PreferenceKind::Text) << key.name;
    }
    for (TextKey key : adIdentifierKeys) {
        addUnique(key.name);
        EXPECT_EQ(gameKindOf(key.name), PreferenceKind::Text) << key.name;
    }

    std::set<std::string_view> mirrored;
    for (TextKey key : remoteMirroredKeys) {
        EXPECT_TRUE(mirrored.insert(key.name).second) << key.name;
        EXPECT_TRUE(names.contains(key.name)) << key.name;
    }
    EXPECT_EQ(gameKindOf("Best"), std::nullopt);
    EXPECT_EQ(gameKindOf("some other component's key"), std::nullopt);
}

}  // namespace
}  // namespace pillars
