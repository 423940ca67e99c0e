#include "scenes/ClassicScene.h"

#include "classic_run/gamemanager.h"
#include "classic_run/genratestick.h"
#include "classic_run/player.h"
#include "engine/Animator.h"
#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "prefs/Prefs.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "run/offsetscript.h"
#include "scenes/AdObjects.h"
#include "scenes/RunPanels.h"
#include "scenes/RunWorld.h"
#include "scenes/SceneKit.h"
#include "screens/Looks.h"
#include "screens/playpanel.h"

namespace pillars {
namespace {

// The classic hero walks on y = 2.27 (it puts itself back there every
// frame), so that is where pillar tops, stick feet and standing points lie.
constexpr float kLine = 2.27f;
// Narrow pillars: the hero fails more than 3 units from the camera, which
// leads it by 2 after each arrival, so a walk may reach at most 5 units
// past the point of the last arrival. The longest fair one, from the near
// edge of a pillar to the far edge of the next (4 units on, less the probe's
// lead), stays within that while pillars are at most 1 unit wide: 0.5 at the
// run manager's largest width factor of 2.
constexpr float kPillarWidth = 0.5f;
// Over the ground strip and its grass.
constexpr int kOverGround = 6;
constexpr float kCameraRise = 3.0f;
constexpr float kCameraLead = 2.0f;
// The probe is a little ahead of the hero's feet and outside its body: a
// stick's end with no pillar below then fails the hero as it steps off, and
// the ray never meets the hero itself. The hero lands when its stick reaches
// the pillar and the probe still finds it at the end: an end from the
// pillar's left edge to 0.05 inside its right edge.
constexpr Vec3 kProbe{0.05f, 0.03f, 0.0f};
// 4 x 0.03 makes a stick 0.12 thick; its length is its height scale.
constexpr Vec2 kStickSprite{4.0f, 1.0f};

// The `NEWSTICK` that judges for the classic stick: switched off, so that it
// neither grows nor falls by itself, it is handed its far end by the
// `genratestick` as it judges. The run screen panel switches the run's stick
// off at a pause and on at a resume; switched on, this one still only judges,
// and never grows or falls by itself.
class ClassicStickJudge final : public NEWSTICK {
public:
    void update() override {}
};

using kit::kCameraHalfHeight;
using kit::kGroundStripHeight;
using kit::world::object;

// Children in this order: the standing point, the next stick's foot at the
// right edge, and the centre mark (last, since the run manager detaches and
// re-attaches it when it sizes a new pillar).
GameObject& pillarTemplate(Engine& e) {
    GameObject& p = kit::pillarTemplate(e, kPillarWidth, kLine);
    object(e, "pilarpoint", &p, {}, true, "pilarpoint");
    object(e, "stickpoint", &p, {kPillarWidth / 2.0f, 0.0f, 0.0f});
    kit::addPerfectMark(e, p);
    return p;
}

// A walker at the foot of the first gap: it goes to a waypoint, then to the
// gate, which turns aside when it arrives. Both keep out of sight (their
// sprites switched off): on screen the player's hero is the only one, and
// the pillars the only blocks.
void addGateWalker(Engine& e) {
    GameObjectDef gateDef;
    gateDef.name = "gate";
    GameObject& gate = e.createTemplate(gateDef);
    auto& gateSprite = gate.addComponent<Sprite>(Vec2{0.35f, 0.6f}, Vec2{0.5f, 0.0f});
    gateSprite.setImage("pillar");
    gateSprite.setOrder(kOverGround);
    gateSprite.setColor({0.8f, 0.7f, 0.55f, 1.0f});
    gateSprite.setEnabled(false);
    object(e, "gatestep", &gate, {-0.35f, 0.0f, 0.0f});

    GameObject& walkerObject = object(e, "walker", nullptr, {0.8f, 0.0f, 0.0f});
    auto& walkerSprite = walkerObject.addComponent<Sprite>(Vec2{0.25f, 0.35f}, Vec2{0.5f, 0.0f});
    walkerSprite.setImage("hero");
    walkerSprite.setOrder(kOverGround);
    walkerSprite.setColor({0.6f, 0.6f, 0.7f, 1.0f});
    walkerSprite.setEnabled(false);
    GameObject& waypoint = object(e, "movetarget", nullptr, {1.2f, 0.0f, 0.0f});

    GameObject& managerObject = object(e, "classicmanager");
    auto& walk = managerObject.addComponent<gamemanager>();
    walk.target = ObjectRef(&waypoint);
    walk.cubetogenerate = ObjectRef(&gate);
    walk.player = ObjectRef(&walkerObject);
    walk.speed = 0.4f;
}

}  // namespace

void buildClassicScene(Engine& e) {
    addAdObjects(e);
    GameObject& pillar = pillarTemplate(e);
    // The classic hero picks nothing up: the run manager's cherries stay empty.
    GameObjectDef cherryDef;
    cherryDef.name = "cherry";
    GameObject& cherry = e.createTemplate(cherryDef);
    GameObject& first = kit::placePillar(e, pillar, {0.0f, kLine, 0.0f}, 1.5f);
    GameObject& next = kit::placePillar(e, pillar, {3.5f, kLine, 0.0f}, 1.2f);
    const float heroX = first.transform().child(0)->position().x;

    // Scenery. The flat ground lies on y = 0, where the gate walker's run
    // manager walks and builds; the pillars stand in it.
    const float stripBottom = -groundSurface * kGroundStripHeight;
    auto& scroll =
        kit::addScenery(e, stripBottom, "ground", {"background-dusk", "background-night", "background-dawn"});

    // Camera.
    GameObject& cameraObject = kit::addMainCamera(e, {heroX + kCameraLead, kLine + kCameraRise});
    // Below the ground strip, deep ground to the bottom of the view, going
    // along with the camera.
    GameObject& deep =
        object(e, "deepground", &cameraObject, {0.0f, stripBottom + 0.02f - (kLine + kCameraRise), 11.0f});
    auto& deepSprite = deep.addComponent<Sprite>(Vec2{20.0f, 2.0f * kCameraHalfHeight}, Vec2{0.5f, 1.0f});
    deepSprite.setImage("plain");
    deepSprite.setColor({0.035f, 0.04f, 0.08f, 1.0f});
    deepSprite.setOrder(5);
    auto& follow = kit::followHero(cameraObject, heroX + kCameraLead, 8.0f);

    // The run manager deactivates this with every pillar; nothing in the
    // classic run sounds it.
    auto& perfectSource = kit::addPerfectSound(e);

    // Panels.
    GameObject& canvas = object(e, "canvas");
    GameObject& hud = object(e, "playpanel", &canvas);
    auto& scoreLabel = kit::addScoreText(e, hud);
    auto& hint = kit::addHelpText(e, hud);

    // The run screen panel: pause (its button or the back key), the leave
    // question, restart and home, as in the run.
    kit::RunScreenPanel panels = kit::addRunScreenPanel(e, canvas, hud);

    kit::RunManager run = kit::addRunManager(e);
    Gamemanager1& manager = run.manager;

    // The main run's hero, told the judged target by the classic stick. It
    // stays switched off: the classic hero does the walking and scoring.
    GameObject& mainHeroObject = object(e, "newplayer");
    auto& mainHero = mainHeroObject.addComponent<NEWPLAYER>();
    mainHero.setEnabled(false);

    // The classic hero, its probe below its feet and ahead of them.
    Prefs prefs(e.preferences());
    GameObject& heroObject = kit::addHeroBody(e, {heroX, kLine, 0.0f}, prefs);
    auto& heroAnim = heroObject.addComponent<Animator>();
    auto& hero = heroObject.addComponent<player>();
    GameObject& probe = object(e, "raycaster", &heroObject, kProbe);

    // The classic stick at the first pillar's edge, with its end point at its
    // tip; the ray meets its body while the hero walks on it.
    Vec3 foot = first.transform().child(1)->position();
    GameObject& stickObject = kit::addStickBody(e, {foot.x, foot.y, 4.0f}, 0.03f, kStickSprite, prefs);
    ColliderDef stickBody;
    stickBody.size = kStickSprite;
    stickBody.offset = {0.0f, kStickSprite.y / 2.0f};
    stickObject.addComponent<Collider2D>(stickBody);
    auto& stickAnim = stickObject.addComponent<Animator>();
    auto& stick = stickObject.addComponent<genratestick>();
    NEWSTICK& judge = stickObject.addComponent<ClassicStickJudge>();
    judge.setEnabled(false);
    object(e, "stickend", &stickObject, {0.0f, kStickSprite.y, 0.0f}, true, "stickend");

    addGateWalker(e);

    // Scene values.
    kit::wireRun(run, {pillar, first, next}, cherry, judge, follow, scoreLabel, panels, perfectSource);
    manager.Player = Ref<player>(&hero);
    manager.Stick = Ref<genratestick>(&stick);

    stick.anim = Ref<Animator>(&stickAnim);
    stick.newplayer = ObjectRef(&mainHeroObject);

    judge.GM = Ref<Gamemanager1>(&manager);
    judge.player = Ref<NEWPLAYER>(&mainHero);
    judge.anim = Ref<Animator>(&stickAnim);

    hero.GM = Ref<Gamemanager1>(&manager);
    hero.raycaster = ObjectRef(&probe);
    hero.speed = 3.0f;
    hero.fallingspeed = 10.0f;
    hero.helptext = Ref<TextLabel>(&hint);
    hero.highestscore = Ref<TextLabel>(&panels.best);
    hero.ofsetscript = Ref<offsetscript>(&scroll);
    hero.playpanel = ObjectRef(&hud);
    hero.failpanel = ObjectRef(&panels.failpanel);
    hero.anim = Ref<Animator>(&heroAnim);
}

}  // namespace pillars
