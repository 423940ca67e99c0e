#include <string>

#include "ads/AdsManager.h"
#include "engine/TextLabel.h"
#include "services/AdOverlay.h"
#include "support/MenuFixture.h"

namespace pillars::test {
namespace {

using MainMenuSceneTest = MenuTest;

// An icon button's picture keeps its symbol in the left end, square to the
// button's height and 80/112 of it wide (16:9 screen). Its caption must
// leave that end free, or the icon covers the text.
TEST_F(MainMenuSceneTest, IconButtonCaptionsLeaveTheIconFree) {
    int captioned = 0;
    for (GameObject* o : engine.objects()) {
        auto* b = o->getComponent<Button>();
        auto* caption = o->getComponent<TextLabel>();
        if (b == nullptr || caption == nullptr || caption->text().empty() ||
            b->image().rfind("icon-", 0) != 0) {
            continue;
        }
        ++captioned;
        Bounds r = b->rect();
        float iconEnd = r.min.x + (r.max.y - r.min.y) * (16.0f / 9.0f) * (80.0f / 112.0f);
        Bounds text = caption->rect();
        EXPECT_GE(text.min.x, iconEnd) << o->name();
        EXPECT_LE(text.max.x, r.max.x) << o->name();
        EXPECT_GE(text.min.y, r.min.y) << o->name();
        EXPECT_LE(text.max.y, r.max.y) << o->name();
    }
    EXPECT_GE(captioned, 2) << "the store button and the video for bones";
}

// The banner sits over the menu once it has loaded: at its anchor it must
// cover no button and no figure the player has to see or press.
TEST_F(MainMenuSceneTest, BannerCoversNothingOfTheMainMenu) {
    auto* ads = engine.findFirst<AdsManager>();
    ASSERT_NE(ads, nullptr);
    Bounds banner = AdOverlay::viewRect(false, static_cast<int>(ads->Banner));
    auto overlaps = [&banner](Bounds r) {
        return r.min.x < banner.max.x && banner.min.x < r.max.x && r.min.y < banner.max.y &&
               banner.min.y < r.max.y;
    };
    int seen = 0;
    for (GameObject* o : engine.objects()) {
        if (!o->activeInHierarchy()) {
            continue;
        }
        if (auto* b = o->getComponent<Button>()) {
            ++seen;
            EXPECT_FALSE(overlaps(b->rect())) << o->name();
        }
        if (auto* l = o->getComponent<TextLabel>(); l != nullptr && !l->text().empty()) {
            ++seen;
            EXPECT_FALSE(overlaps(l->rect())) << o->name();
        }
    }
    EXPECT_GE(seen, 10) << "the main panel and the wallet are up";
}

}  // namespace
}  // namespace pillars::test
