#include <optional>

#include "screens/PlayerSelection.h"
#include "support/MenuFixture.h"

namespace pillars::test {
namespace {

class PlayerSelectionTest : public MenuTest {};

TEST_F(PlayerSelectionTest, ShowsExactlyTheChosenHeroAndNoneForAnUnknownIndex) {
    struct Case {
        std::optional<std::int32_t> stored;
        int shown;  // -1: none
    };
    const Case cases[] = {{std::nullopt, 0}, {0, 0}, {3, 3}, {4, -1}, {-1, -1}, {1000, -1}};
    for (const Case& c : cases) {
        store = PreferenceStore::openInMemory();
        if (c.stored) {
            prefs().writeInt(keys::Player, *c.stored);
        }
        reload();
        const auto& heroes = engine.findFirst<PlayerSelection>()->Player;
        ASSERT_EQ(heroes.size(), 4u);
        for (std::size_t k = 0; k < heroes.size(); ++k) {
            EXPECT_EQ(heroes[k]->activeSelf(), static_cast<int>(k) == c.shown)
                << (c.stored ? std::to_string(*c.stored) : "missing") << ", hero " << k;
        }
    }
}

}  // namespace
}  // namespace pillars::test
