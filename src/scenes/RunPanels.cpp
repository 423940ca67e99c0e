#include "scenes/RunPanels.h"

#include <functional>
#include <string>

#include "engine/Button.h"
#include "scenes/SceneKit.h"

namespace pillars::kit {
namespace {

// Screen height over width: a rect's height in widths.
constexpr float kScreenAspectInverse = 16.0f / 9.0f;

// An icon button with a caption: the icon keeps the left, square end of the
// button and the caption takes the rest.
Button& iconButton(Engine& e, GameObject& panel, const char* name, Bounds rect, const char* icon,
                   const std::string& caption, std::function<void()> onClick) {
    GameObject& o = world::object(e, name, &panel);
    auto& b = o.addComponent<Button>(rect, std::move(onClick));
    b.setImage(icon);
    float iconWidth = (rect.max.y - rect.min.y) * kScreenAspectInverse;
    label(o, caption, {{rect.min.x + iconWidth * 0.8f, rect.min.y}, {rect.max.x - 0.01f, rect.max.y}}, 0.03f,
          kCaption);
    return b;
}

}  // namespace

void panelBackdrop(GameObject& panel, Bounds card) {
    // The dimming is drawn first and the card over it; at 0.55 opacity, 45 per cent of the world
    // still shows through.
    picture(panel, "plain", {{0, 0}, {1, 1}}, {0.02f, 0.02f, 0.08f, 0.55f});
    picture(panel, "panel", card);
    auto& backdrop = panel.addComponent<Button>(Bounds{{0, 0}, {1, 1}}, [] {});
    backdrop.setImage("");
    // Without this the key focus could land on the backdrop, where a confirming key would do
    // nothing.
    backdrop.setFocusable(false);
}

RunScreenPanel addRunScreenPanel(Engine& e, GameObject& canvas, GameObject& hud) {
    auto& screen = canvas.addComponent<playpanel>();
    Ref<playpanel> screenRef(&screen);
    Button& pauseButton = world::button(e, hud, "pausebutton", {{0.85f, 0.925f}, {0.97f, 0.9925f}}, "",
                                        [screenRef] { screenRef->pausebutton(); });
    pauseButton.setImage("icon-pause");
    // The back key pauses (below); while the run is played, the confirming
    // keys are its touch and nothing else.
    pauseButton.setInFocusRing(false);

    GameObject& exitpanel = world::object(e, "exitpanel", &canvas, {}, false);
    panelBackdrop(exitpanel, {{0.08f, 0.37f}, {0.92f, 0.75f}});
    label(exitpanel, "Paused", {{0.2f, 0.62f}, {0.8f, 0.7f}}, 0.07f);
    label(exitpanel, "Leave this run?", {{0.15f, 0.55f}, {0.85f, 0.6f}}, 0.035f);
    world::button(e, exitpanel, "yesbuttonclick", {{0.15f, 0.42f}, {0.47f, 0.5f}}, "Leave",
                  [screenRef] { screenRef->yesbuttonclick(); });
    // A confirming key on a paused run resumes it.
    world::button(e, exitpanel, "nobuttonclick", {{0.53f, 0.42f}, {0.85f, 0.5f}}, "Resume", [screenRef] {
        screenRef->nobuttonclick();
    }).setDefaultFocus(true);

    GameObject& failpanel = world::object(e, "failpanel", &canvas, {}, false);
    panelBackdrop(failpanel, {{0.08f, 0.29f}, {0.92f, 0.8f}});
    label(failpanel, "Game over", {{0.2f, 0.7f}, {0.8f, 0.77f}}, 0.07f);
    iconButton(e, failpanel, "restartbutton", {{0.15f, 0.34f}, {0.47f, 0.42f}}, "icon-restart", "Again",
               [screenRef] { screenRef->restartbutton(); })
        .setDefaultFocus(true);
    iconButton(e, failpanel, "mainmenubutton", {{0.53f, 0.34f}, {0.85f, 0.42f}}, "icon-home", "Home",
               [screenRef] { screenRef->mainmenubutton(); });
    // Each figure under its caption.
    label(world::object(e, "scorecaption", &failpanel), "Score", {{0.3f, 0.645f}, {0.7f, 0.685f}}, 0.03f);
    auto& finalScore =
        label(world::object(e, "currentscore", &failpanel), "0", {{0.3f, 0.575f}, {0.7f, 0.645f}}, 0.06f);
    label(world::object(e, "bestcaption", &failpanel), "Best", {{0.3f, 0.52f}, {0.7f, 0.555f}}, 0.03f);
    auto& best =
        label(world::object(e, "highestscore", &failpanel), "0", {{0.3f, 0.46f}, {0.7f, 0.52f}}, 0.04f);
    return RunScreenPanel{screen, hud, pauseButton.gameObject(), exitpanel, failpanel, finalScore, best};
}

bool pauseOnFocusLoss(Engine& e) {
    // The tutorial keeps the run's panel switched off, with the run's stick:
    // it has no pause, and its resume would switch that hidden stick on.
    playpanel* panel = e.findFirst<playpanel>();
    if (panel != nullptr && panel->isActiveAndEnabled() && panel->mainpanel.alive() &&
        panel->mainpanel->activeInHierarchy()) {
        panel->pausebutton();
        return true;
    }
    return false;
}

}  // namespace pillars::kit
