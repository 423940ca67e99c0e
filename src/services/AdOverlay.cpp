#include "services/AdOverlay.h"

#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/TextLabel.h"
#include "services/AdSimulation.h"

namespace pillars {
namespace {

constexpr int kViews = 3;
// Dark letters on the test ads' light yellow.
constexpr Color kInk{0.12f, 0.08f, 0.0f, 1.0f};

}  // namespace

Bounds AdOverlay::viewRect(bool mediumRectangle, int anchor) {
    // 320 x 50 and 300 x 250 points on a 360 x 640 point screen.
    float w = mediumRectangle ? 300.0f / 360.0f : 320.0f / 360.0f;
    float h = mediumRectangle ? 250.0f / 640.0f : 50.0f / 640.0f;
    bool top = anchor <= 2;
    int column = anchor % 3;
    float x0 = column == 0 ? 0.0f : column == 1 ? (1.0f - w) / 2.0f : 1.0f - w;
    float y0 = top ? 1.0f - h : 0.0f;
    return Bounds{{x0, y0}, {x0 + w, y0 + h}};
}

Bounds AdOverlay::closeRect() { return Bounds{{0.84f, 0.92f}, {0.98f, 0.99f}}; }

GameObject& AdOverlay::element(const char* name) {
    GameObjectDef def;
    def.name = name;
    def.parent = &gameObject();
    def.active = false;
    return engine().createObject(def);
}

void AdOverlay::awake() {
    engine().keepAcrossLoads(gameObject());
    for (int i = 0; i < kViews; ++i) {
        GameObject& v = element("test ad");
        v.addComponent<Image>("ad-test");
        auto& label = v.addComponent<TextLabel>("Test ad");
        label.setSize(0.025f);
        label.setColor(kInk);
        views_.emplace_back(&v);
    }
    GameObject& cover = element("test ad cover");
    cover.addComponent<Image>("ad-test").setRect(Bounds{{0, 0}, {1, 1}});
    cover_ = ObjectRef(&cover);
    GameObject& text = element("test ad text");
    auto& t = text.addComponent<TextLabel>("");
    t.setRect(Bounds{{0.05f, 0.45f}, {0.95f, 0.55f}});
    t.setSize(0.04f);
    t.setColor(kInk);
    coverText_ = ObjectRef(&text);
    GameObject& close = element("test ad close");
    auto& c = close.addComponent<TextLabel>("");
    c.setRect(closeRect());
    c.setSize(0.035f);
    c.setColor(kInk);
    close_ = ObjectRef(&close);
    // Interface elements are drawn in the order they came: those of a scene
    // loaded under the cover, or shown since it came, would lie over it.
    engine().keepUiOnTop(*cover.getComponent<Image>());
    engine().keepUiOnTop(t);
    engine().keepUiOnTop(c);
}

void AdOverlay::update() {
    if (ads_ == nullptr) {
        return;
    }
    AdSimulation::Covering covering = ads_->covering();
    bool covered = covering.kind != AdSimulation::Covering::Kind::None;
    // Nothing shows over a full-screen ad: no banner, even one loaded meanwhile.
    std::vector<AdSimulation::VisibleView> views;
    if (!covered) {
        views = ads_->visibleViews();
    }
    for (std::size_t i = 0; i < views_.size(); ++i) {
        GameObject* v = views_[i].get();
        if (v == nullptr) {
            continue;
        }
        bool shown = i < views.size();
        if (shown) {
            Bounds r =
                viewRect(views[i].size == AdSize::MediumRectangle, static_cast<int>(views[i].position));
            v->getComponent<Image>()->setRect(r);
            v->getComponent<TextLabel>()->setRect(r);
        }
        v->setActive(shown);
    }

    if (GameObject* c = cover_.get()) {
        c->setActive(covered);
    }
    if (GameObject* text = coverText_.get()) {
        text->setActive(covered);
        if (covered) {
            std::string words =
                covering.kind == AdSimulation::Covering::Kind::Video
                    ? "Test video: " + std::to_string(static_cast<int>(std::ceil(covering.secondsLeft))) +
                          " s"
                    : std::string("Test interstitial");
            text->getComponent<TextLabel>()->setText(words);
        }
    }
    if (GameObject* close = close_.get()) {
        close->setActive(covered);
        if (covered) {
            close->getComponent<TextLabel>()->setText(
                covering.kind == AdSimulation::Covering::Kind::Video ? "Skip" : "Close");
        }
    }
    // The game's input is blocked while an ad covers it; the overlay reads
    // what really happened.
    Input& input = engine().input();
    // The keyboard and the pad close it too: a key pressed while it covers
    // the game, on its release (one held from before does nothing).
    dismissArmed_ = covered && (dismissArmed_ || input.rawDismissPressed());
    bool dismissed = dismissArmed_ && input.rawDismissReleased();
    if (covered &&
        ((input.rawPrimaryReleased() && closeRect().contains(input.primaryPosition())) || dismissed)) {
        dismissArmed_ = false;
        ads_->closeCovering();
    }
}

}  // namespace pillars
