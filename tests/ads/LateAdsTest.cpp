// Ads that arrive late: an interstitial loaded after its screen was left,
// a banner loaded while a video plays, a scene loaded under a video.
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/Renderer.h"
#include "prefs/Prefs.h"
#include "services/AdOverlay.h"
#include "services/RemoteConfigClient.h"
#include "support/SceneFixture.h"

namespace pillars::test {
namespace {

using Kind = AdSimulation::Covering::Kind;

// The game's scenes on the simulated networks, with loads that take 3 s,
// played from the main menu.
class LateAdsTest : public SceneFixture {
protected:
    LateAdsTest() : SceneFixture({.scene = "", .simulatedAds = true, .analytics = true}) {}

    // A remote configuration client that finds nothing: the ads are built
    // from the identifiers the game ships.
    void SetUp() override {
        sim.settings().latency = 3.0;
        client_ =
            std::make_unique<RemoteConfigClient>("file:///nonexistent/pillars-remote-config.json", &store);
        engine.setService<RemoteConfigClient>(client_.get());
        pump_ = engine.addFrameStart([this] { client_->pump(); });
        SceneFixture::SetUp();
    }
    void TearDown() override {
        client_->waitIdle();
        engine.closeScene();
        engine.removeFrameStart(pump_);
        engine.setService<RemoteConfigClient>(nullptr);
    }
    // Down in one frame, up in the next, and the frame after that, which
    // loads the scene the button may have asked for.
    void tapButton(const std::string& name) {
        Button* b = engine.findButton(name);
        ASSERT_NE(b, nullptr) << name;
        engine.input().push(InputEvent::PrimaryDown, b->rect().center());
        engine.input().push(InputEvent::PrimaryUp, b->rect().center());
        frames(3);
    }
    // Plays `s` seconds, noting whether any frame of them was covered by
    // a full-screen ad of this kind.
    bool coveredDuring(float s, Kind kind) {
        bool covered = false;
        for (int i = 0; i < static_cast<int>(s * 60.0f); ++i) {
            frames(1);
            covered = covered || sim.covering().kind == kind;
        }
        return covered;
    }

private:
    std::unique_ptr<RemoteConfigClient> client_;
    int pump_ = 0;
};

// The store asks for its interstitial, which takes 3 s to load; the player
// leaves the store at once and plays. The late ad covers nothing, and is
// there at once when the store is opened again.
TEST_F(LateAdsTest, AnInterstitialLoadedAfterItsScreenWentWaitsForTheNextRequest) {
    struct Case {
        // Where the player goes from the store: the menu, or a scene played.
        const char* goesTo;
        bool tutorialDone;
    };
    for (const Case& c : {Case{"mainmenu", false}, Case{"tutorial", false}, Case{"play", true}}) {
        SCOPED_TRACE(c.goesTo);
        if (c.tutorialDone) {
            prefs().writeInt(keys::First, 1);
        }
        loadScene("mainmenu");
        // The menu's first frame builds the interstitial: a load under way.
        seconds(0.5f);
        tapButton("Storebtn");
        EXPECT_FALSE(coveredDuring(0.3f, Kind::Interstitial)) << "not loaded yet";
        tapButton("Storeback");
        if (std::string(c.goesTo) != "mainmenu") {
            tapButton("playbuttonclick");
        }
        ASSERT_EQ(engine.activeScene()->name, c.goesTo);
        EXPECT_FALSE(coveredDuring(7.0f, Kind::Interstitial)) << "the late interstitial covers the game";
        loadScene("mainmenu");
        tapButton("Storebtn");
        EXPECT_TRUE(coveredDuring(0.2f, Kind::Interstitial)) << "kept loaded for the next store";
        seconds(2.0f);
    }
}

// What one frame drew over the world, back to front.
class UiRecorder : public Renderer {
public:
    struct Drawn {
        std::string image;
        std::string text;
        Bounds rect;
    };
    // Backdrops are drawn behind the world: not among these.
    void render(const FrameView& view) override {
        drawn.clear();
        for (const UiDraw& d : view.ui) {
            if (!d.behindWorld) {
                drawn.push_back({std::string(d.image), std::string(d.text), d.rect});
            }
        }
    }
    std::vector<Drawn> drawn;
};

// The simulated ads drawn as in a window, over whatever scene is loaded.
class CoveredScreenTest : public LateAdsTest {
protected:
    void SetUp() override {
        LateAdsTest::SetUp();
        engine.setRenderer(&recorder);
        GameObjectDef def;
        def.name = "test ads";
        GameObject& overlay = engine.createObject(def);
        engine.keepAcrossLoads(overlay);
        overlay.addComponent<AdOverlay>(&sim);
    }
    void TearDown() override {
        LateAdsTest::TearDown();
        engine.setRenderer(nullptr);
    }
    // Plays `s` seconds; in each frame a video covers, only the cover's own
    // words and its control may be drawn over the cover. Returns the frames
    // covered.
    int checkCoveredFrames(float s) {
        int covered = 0;
        for (int i = 0; i < static_cast<int>(s * 60.0f); ++i) {
            frames(1);
            if (sim.covering().kind != Kind::Video) {
                continue;
            }
            ++covered;
            const auto& drawn = recorder.drawn;
            auto cover = std::find_if(drawn.begin(), drawn.end(), [](const UiRecorder::Drawn& d) {
                return d.image == "ad-test" && d.rect.min == Vec2{0, 0} && d.rect.max == Vec2{1, 1};
            });
            if (cover == drawn.end()) {
                ADD_FAILURE() << "no cover drawn in a covered frame";
                return covered;
            }
            for (auto it = std::next(cover); it != drawn.end(); ++it) {
                bool own = it->image.empty() && (it->text.rfind("Test video", 0) == 0 || it->text == "Skip");
                if (!own) {
                    ADD_FAILURE() << "drawn over the video: image \"" << it->image << "\" text \"" << it->text
                                  << "\"";
                    return covered;
                }
            }
        }
        return covered;
    }
    UiRecorder recorder;
};

// Nothing is drawn over a playing video: not the menu's banner that loads
// meanwhile, nor the interface of a scene loaded under it.
TEST_F(CoveredScreenTest, NothingIsDrawnOverAPlayingVideo) {
    struct Case {
        const char* name;
        std::function<void(CoveredScreenTest&)> during;
    };
    const Case cases[] = {
        {"the menu's banner loads",
         [](CoveredScreenTest&) {
         }},
        {"the run is loaded",
         [](CoveredScreenTest& t) {
             t.engine.loadScene("play");
         }},
        {"the menu is loaded again",
         [](CoveredScreenTest& t) {
             t.engine.loadScene("mainmenu");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().writeInt(keys::First, 1);
        loadScene("mainmenu");
        seconds(0.3f);
        ASSERT_TRUE(sim.visibleViews().empty()) << "the banner is still loading";
        tapButton("WatchVideo");
        ASSERT_EQ(sim.covering().kind, Kind::Video);
        c.during(*this);
        EXPECT_GT(checkCoveredFrames(4.0f), 60);
        EXPECT_EQ(sim.covering().kind, Kind::None);
    }
}

}  // namespace
}  // namespace pillars::test
