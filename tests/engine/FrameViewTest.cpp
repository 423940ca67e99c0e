#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "support/EngineFixture.h"

namespace pillars::test {
namespace {

TEST_F(EngineTest, FrameShowsSpritesInOrderAndActiveInterfaceOnTop) {
    RecordingRenderer renderer;
    engine.setRenderer(&renderer);
    auto sprite = [&](const char* image, int order, float z) {
        GameObjectDef def;
        def.position = {0, 0, z};
        auto& s = engine.createObject(def).addComponent<Sprite>();
        s.setImage(image);
        s.setOrder(order);
    };
    sprite("hero", 3, 0);
    sprite("far", 1, 5);
    sprite("near", 1, -1);
    sprite("background", 0, 0);

    GameObject& hud = make("hud");
    make("score", &hud).addComponent<TextLabel>("12");
    GameObject& pause = make("pausepanel");
    pause.setActive(false);
    make("resume", &pause).addComponent<Button>(Bounds{{0.2f, 0.4f}, {0.8f, 0.5f}}, [] {});
    make("title", &pause).addComponent<TextLabel>("Paused");
    frames(1);
    EXPECT_EQ(renderer.sprites(), (std::vector<std::string>{"background", "far", "near", "hero"}));
    ASSERT_EQ(renderer.texts().size(), 1u);
    EXPECT_EQ(renderer.texts()[0].text, "12");
    EXPECT_TRUE(renderer.buttons().empty());

    pause.setActive(true);
    frames(1);
    ASSERT_EQ(renderer.texts().size(), 2u);
    EXPECT_EQ(renderer.texts()[1].text, "Paused") << "the panel shown last lies on top";
    EXPECT_EQ(renderer.buttons(), (std::vector<std::string>{"button"}));
    engine.setRenderer(nullptr);
}

// Elements kept on top stay over every other, also those made after them,
// in the order they were put there.
TEST_F(EngineTest, ElementsKeptOnTopStayOverThoseMadeLater) {
    RecordingRenderer renderer;
    engine.setRenderer(&renderer);
    auto text = [&](const char* words) -> TextLabel& {
        return make(words).addComponent<TextLabel>(words);
    };
    TextLabel& cover = text("cover");
    TextLabel& skip = text("skip");
    text("menu");
    engine.keepUiOnTop(cover);
    engine.keepUiOnTop(skip);
    text("late panel");
    frames(1);
    text("made a frame later");
    frames(1);
    std::vector<std::string> order;
    for (const auto& t : renderer.texts()) {
        order.push_back(t.text);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"menu", "late panel", "made a frame later", "cover", "skip"}));
    engine.setRenderer(nullptr);
}

}  // namespace
}  // namespace pillars::test
