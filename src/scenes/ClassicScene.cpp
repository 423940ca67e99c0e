#include "scenes/ClassicScene.h"

#include "classic_run/gamemanager.h"
#include "classic_run/genratestick.h"
#include "classic_run/player.h"
#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/MeshRenderer.h"
#include "engine/SoundSource.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "prefs/Prefs.h"
#include "run/CamerMove.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "run/backgroundimagemove.h"
#include "run/offsetscript.h"
#include "run/pilarscript.h"
#include "scenes/AdObjects.h"
#include "scenes/RunPanels.h"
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
constexpr float kPillarHeight = 10.0f;
constexpr float kPillarHeightScale = 0.7124999f;
constexpr float kCameraHalfHeight = 8.0f;
constexpr float kGroundStripHeight = 1.6f;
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

// The `NEWSTICK` on the classic stick only judges the far end; switched off
// so that it neither grows nor falls by itself, it needs its far end kept
// up to date for it, as its own per-frame step would.
class StickFarEnd : public ComponentBase<StickFarEnd> {
public:
    Ref<NEWSTICK> stick;
    void update() override { stick->targetx = gameObject().getComponent<Sprite>()->worldBounds().max.x; }
};

// The `NEWSTICK` that judges for the classic stick. The run screen panel
// switches the run's stick off at a pause and on at a resume; switched on,
// this one still only judges, and never grows or falls by itself.
class ClassicStickJudge final : public NEWSTICK {
public:
    void update() override {}
};

using kit::label;
using kit::picture;
using kit::world::button;
using kit::world::object;

// Children in this order: the standing point, the next stick's foot at the
// right edge, and the centre mark (last, since the run manager detaches and
// re-attaches it when it sizes a new pillar).
GameObject& pillarTemplate(Engine& e) {
    GameObjectDef def;
    def.name = "pillar";
    def.tag = "Pilar";
    GameObject& p = e.createTemplate(def);
    auto& sprite = p.addComponent<Sprite>(Vec2{kPillarWidth, kPillarHeight}, Vec2{0.5f, 1.0f});
    sprite.setImage("pillar");
    sprite.setOrder(1);
    ColliderDef body;
    body.size = {kPillarWidth, kPillarHeight};
    body.offset = {0.0f, -kPillarHeight / 2.0f};
    p.addComponent<Collider2D>(body);
    p.addComponent<pilarscript>().initialpos = {0.0f, kLine, 0.0f};

    object(e, "pilarpoint", &p, {}, true, "pilarpoint");
    object(e, "stickpoint", &p, {kPillarWidth / 2.0f, 0.0f, 0.0f});
    GameObject& mark = object(e, "perfectpoint", &p, {}, true, "perfectpoint");
    auto& ms = mark.addComponent<Sprite>(Vec2{0.2f, 0.08f}, Vec2{0.5f, 1.0f});
    ms.setImage("perfectpoint");
    ms.setOrder(2);
    return p;
}

GameObject& placePillar(Engine& e, GameObject& tmpl, float x, float widthScale) {
    GameObject& p = e.instantiate(tmpl, {x, kLine, 0.0f}, Quat::identity());
    Transform* mark = p.transform().find("perfectpoint");
    mark->setParent(nullptr);
    p.transform().setLocalScale({widthScale, kPillarHeightScale, 1.0f});
    mark->setParent(&p.transform());
    return p;
}

// A walker at the foot of the first gap: it goes to a waypoint, then to the
// gate, which turns aside when it arrives.
void addGateWalker(Engine& e) {
    GameObjectDef gateDef;
    gateDef.name = "gate";
    GameObject& gate = e.createTemplate(gateDef);
    auto& gateSprite = gate.addComponent<Sprite>(Vec2{0.35f, 0.6f}, Vec2{0.5f, 0.0f});
    gateSprite.setImage("pillar");
    gateSprite.setOrder(kOverGround);
    gateSprite.setColor({0.8f, 0.7f, 0.55f, 1.0f});
    object(e, "gatestep", &gate, {-0.35f, 0.0f, 0.0f});

    GameObject& walkerObject = object(e, "walker", nullptr, {0.8f, 0.0f, 0.0f});
    auto& walkerSprite = walkerObject.addComponent<Sprite>(Vec2{0.25f, 0.35f}, Vec2{0.5f, 0.0f});
    walkerSprite.setImage("hero");
    walkerSprite.setOrder(kOverGround);
    walkerSprite.setColor({0.6f, 0.6f, 0.7f, 1.0f});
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
    GameObject& first = placePillar(e, pillar, 0.0f, 1.5f);
    GameObject& next = placePillar(e, pillar, 3.5f, 1.2f);
    const float heroX = first.transform().child(0)->position().x;

    // Scenery. The flat ground lies on y = 0, where the gate walker's run
    // manager walks and builds; the pillars stand in it.
    const float stripBottom = -groundSurface * kGroundStripHeight;
    GameObject& foreground = object(e, "foreground", nullptr, {0.0f, stripBottom, 1.0f});
    auto& strip = foreground.addComponent<MeshRenderer>();
    strip.setImage("ground");
    strip.setTileSize({4.5f, kGroundStripHeight});
    strip.setOrder(5);
    auto& scroll = foreground.addComponent<offsetscript>();
    GameObject& background = object(e, "background");
    auto& bgImage = background.addComponent<Image>("background-dusk");
    bgImage.setBehindWorld(true);
    auto& bg = background.addComponent<backgroundimagemove>();
    bg.background = Ref<Image>(&bgImage);
    bg.backgroundarray = {"background-dusk", "background-night", "background-dawn"};
    bg.ofscr = Ref<offsetscript>(&scroll);

    // Camera.
    GameObject& cameraObject = object(e, "Main Camera", nullptr,
                                      {heroX + kCameraLead, kLine + kCameraRise, -10.0f}, true, "MainCamera");
    cameraObject.addComponent<Camera>(kCameraHalfHeight, 9.0f / 16.0f);
    // Below the ground strip, deep ground to the bottom of the view, going
    // along with the camera.
    GameObject& deep =
        object(e, "deepground", &cameraObject, {0.0f, stripBottom + 0.02f - (kLine + kCameraRise), 11.0f});
    auto& deepSprite = deep.addComponent<Sprite>(Vec2{20.0f, 2.0f * kCameraHalfHeight}, Vec2{0.5f, 1.0f});
    deepSprite.setImage("plain");
    deepSprite.setColor({0.035f, 0.04f, 0.08f, 1.0f});
    deepSprite.setOrder(5);
    auto& follow = cameraObject.addComponent<CamerMove>();
    follow.targetx = heroX + kCameraLead;
    follow.speed = 8.0f;
    follow.zpos = -10.0f;

    // The run manager deactivates this with every pillar; nothing in the
    // classic run sounds it.
    GameObject& perfectSound = object(e, "perfectsound", nullptr, {}, false);
    auto& perfectSource = perfectSound.addComponent<SoundSource>(SoundClip{"perfect"}, false, true);

    // Panels.
    GameObject& canvas = object(e, "canvas");
    GameObject& hud = object(e, "playpanel", &canvas);
    GameObject& scoreObject = object(e, "scoretext", &hud);
    auto& scoreLabel = label(scoreObject, "0", {{0.35f, 0.84f}, {0.65f, 0.94f}}, 0.08f);
    GameObject& hintObject = object(e, "helptext", &hud);
    auto& hint =
        label(hintObject, "Hold to grow the stick, let go to drop it", {{0.1f, 0.62f}, {0.9f, 0.7f}}, 0.035f);

    // The run screen panel: pause (its button or the back key), the leave
    // question, restart and home, as in the run.
    kit::RunScreenPanel panels = kit::addRunScreenPanel(e, canvas, hud);
    playpanel& screen = panels.screen;

    GameObject& managerObject = object(e, "GameManager");
    auto& manager = managerObject.addComponent<Gamemanager1>();
    GameObject& chainMarker = object(e, "previous1", &managerObject);

    // The main run's hero, told the judged target by the classic stick. It
    // stays switched off: the classic hero does the walking and scoring.
    GameObject& mainHeroObject = object(e, "newplayer");
    auto& mainHero = mainHeroObject.addComponent<NEWPLAYER>();
    mainHero.setEnabled(false);

    // The classic hero, its probe below its feet and ahead of them.
    GameObject& heroObject = object(e, "Player", nullptr, {heroX, kLine, 0.0f}, true, "Player");
    auto& heroSprite = heroObject.addComponent<Sprite>(Vec2{0.6f, 0.8f}, Vec2{0.5f, 0.0f});
    Prefs prefs(e.preferences());
    heroSprite.setImage(heroLookFor(prefs.readInt(keys::Player)));
    heroSprite.setOrder(3);
    // Its body starts just above the walking line: it meets a pillar only
    // side-on, while falling.
    ColliderDef heroBody;
    heroBody.size = {0.5f, 0.7f};
    heroBody.offset = {0.0f, 0.4f};
    heroBody.body = BodyType::Moving;
    heroObject.addComponent<Collider2D>(heroBody);
    auto& heroAnim = heroObject.addComponent<Animator>();
    auto& hero = heroObject.addComponent<player>();
    GameObject& probe = object(e, "raycaster", &heroObject, kProbe);

    // The classic stick at the first pillar's edge, with its end point at its
    // tip; the ray meets its body while the hero walks on it.
    Vec3 foot = first.transform().child(1)->position();
    GameObject& stickObject = object(e, "stick", nullptr, {foot.x, foot.y, 4.0f});
    stickObject.transform().setLocalScale({0.03f, 0.0f, 1.0f});
    auto& stickSprite = stickObject.addComponent<Sprite>(kStickSprite, Vec2{0.5f, 0.0f});
    stickSprite.setImage(stickLookFor(prefs.readInt(keys::SelectedStick)));
    stickSprite.setOrder(2);
    ColliderDef stickBody;
    stickBody.size = kStickSprite;
    stickBody.offset = {0.0f, kStickSprite.y / 2.0f};
    stickObject.addComponent<Collider2D>(stickBody);
    auto& stickAnim = stickObject.addComponent<Animator>();
    auto& stick = stickObject.addComponent<genratestick>();
    NEWSTICK& judge = stickObject.addComponent<ClassicStickJudge>();
    judge.setEnabled(false);
    stickObject.addComponent<StickFarEnd>().stick = Ref<NEWSTICK>(&judge);
    object(e, "stickend", &stickObject, {0.0f, kStickSprite.y, 0.0f}, true, "stickend");

    addGateWalker(e);

    // Scene values.
    manager.newstick = Ref<NEWSTICK>(&judge);
    manager.socre = 0;
    manager.Player = Ref<player>(&hero);
    manager.Stick = Ref<genratestick>(&stick);
    manager.cmmove = Ref<CamerMove>(&follow);
    manager.scoretext = Ref<TextLabel>(&scoreLabel);
    manager.currentscore = Ref<TextLabel>(&panels.finalScore);
    manager.nextcube = ObjectRef(&next);
    manager.cubetogenerate = ObjectRef(&pillar);
    manager.previous = ObjectRef(&first);
    manager.current = ObjectRef(&next);
    manager.previous1 = ObjectRef(&chainMarker);
    manager.cherryprefab = ObjectRef(&cherry);
    manager.perfectsound = Ref<SoundSource>(&perfectSource);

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

    screen.mainpanel = ObjectRef(&hud);
    screen.exitpanel = ObjectRef(&panels.exitpanel);
    screen.stickscript = Ref<NEWSTICK>(&judge);
}

}  // namespace pillars
