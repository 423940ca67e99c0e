#include "scenes/RunWorld.h"

#include "engine/Camera.h"
#include "engine/Collider2D.h"
#include "engine/Image.h"
#include "engine/MeshRenderer.h"
#include "engine/SoundSource.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "prefs/Prefs.h"
#include "run/CamerMove.h"
#include "run/Gamemanager1.h"
#include "run/NEWSTICK.h"
#include "run/backgroundimagemove.h"
#include "run/offsetscript.h"
#include "run/pilarscript.h"
#include "scenes/SceneKit.h"
#include "screens/InputHint.h"
#include "screens/Looks.h"
#include "screens/playpanel.h"

namespace pillars::kit {
namespace {

constexpr float kPillarHeight = 10.0f;
constexpr float kPillarHeightScale = 0.7124999f;
// The camera stands back from the world, which lies on z = 0.
constexpr float kCameraDepth = -10.0f;

using world::object;

}  // namespace

GameObject& pillarTemplate(Engine& e, float width, float top) {
    GameObjectDef def;
    def.name = "pillar";
    def.tag = "Pilar";
    GameObject& p = e.createTemplate(def);
    auto& sprite = p.addComponent<Sprite>(Vec2{width, kPillarHeight}, Vec2{0.5f, 1.0f});
    sprite.setImage("pillar");
    sprite.setOrder(1);
    ColliderDef body;
    body.size = {width, kPillarHeight};
    body.offset = {0.0f, -kPillarHeight / 2.0f};
    p.addComponent<Collider2D>(body);
    p.addComponent<pilarscript>().initialpos = {0.0f, top, 0.0f};
    return p;
}

void addPerfectMark(Engine& e, GameObject& pillar) {
    GameObject& mark = object(e, "perfectpoint", &pillar, {}, true, "perfectpoint");
    auto& sprite = mark.addComponent<Sprite>(Vec2{0.2f, 0.08f}, Vec2{0.5f, 1.0f});
    sprite.setImage("perfectpoint");
    sprite.setOrder(2);
}

GameObject& placePillar(Engine& e, GameObject& tmpl, Vec3 at, float widthScale) {
    GameObject& p = e.instantiate(tmpl, at, Quat::identity());
    Transform* mark = p.transform().find("perfectpoint");
    mark->setParent(nullptr);
    p.transform().setLocalScale({widthScale, kPillarHeightScale, 1.0f});
    mark->setParent(&p.transform());
    return p;
}

offsetscript& addScenery(Engine& e, float stripY, const char* stripImage,
                         const std::vector<std::string>& backgrounds) {
    GameObject& foreground = object(e, "foreground", nullptr, {0.0f, stripY, 1.0f});
    auto& strip = foreground.addComponent<MeshRenderer>();
    strip.setImage(stripImage);
    strip.setTileSize({4.5f, kGroundStripHeight});
    strip.setOrder(5);
    auto& scroll = foreground.addComponent<offsetscript>();
    GameObject& background = object(e, "background");
    auto& image = background.addComponent<Image>(backgrounds.front());
    image.setBehindWorld(true);
    auto& changer = background.addComponent<backgroundimagemove>();
    changer.background = Ref<Image>(&image);
    changer.backgroundarray = backgrounds;
    changer.ofscr = Ref<offsetscript>(&scroll);
    return scroll;
}

GameObject& addMainCamera(Engine& e, Vec2 at) {
    GameObject& camera = object(e, "Main Camera", nullptr, {at.x, at.y, kCameraDepth}, true, "MainCamera");
    camera.addComponent<Camera>(kCameraHalfHeight, 9.0f / 16.0f);
    return camera;
}

CamerMove& followHero(GameObject& camera, float x, float speed) {
    auto& follow = camera.addComponent<CamerMove>();
    follow.targetx = x;
    follow.speed = speed;
    follow.zpos = kCameraDepth;
    return follow;
}

SoundSource& addPerfectSound(Engine& e) {
    GameObject& sound = object(e, "perfectsound", nullptr, {}, false);
    return sound.addComponent<SoundSource>(SoundClip{"perfect"}, false, true);
}

TextLabel& addScoreText(Engine& e, GameObject& hud) {
    return label(object(e, "scoretext", &hud), "0", {{0.35f, 0.84f}, {0.65f, 0.94f}}, 0.08f);
}

TextLabel& addHelpText(Engine& e, GameObject& hud) {
    auto& hint = label(object(e, "helptext", &hud), "Hold to grow the stick, let go to drop it",
                       {{0.05f, 0.6f}, {0.95f, 0.71f}}, 0.032f);
    hint.setBacking(kTextPlate);
    auto& worded = hint.gameObject().addComponent<InputHint>();
    worded.label = Ref<TextLabel>(&hint);
    worded.byPointer = hint.text();
    worded.byKeyboard = "Hold Space to grow the stick, let go to drop it";
    worded.byPad = "Hold A to grow the stick, let go to drop it";
    return hint;
}

RunManager addRunManager(Engine& e) {
    GameObject& managerObject = object(e, "GameManager");
    auto& manager = managerObject.addComponent<Gamemanager1>();
    GameObject& chainMarker = object(e, "previous1", &managerObject);
    return {manager, chainMarker};
}

GameObject& addHeroBody(Engine& e, Vec3 at, const Prefs& prefs) {
    GameObject& hero = object(e, "Player", nullptr, at, true, "Player");
    auto& sprite = hero.addComponent<Sprite>(Vec2{0.6f, 0.8f}, Vec2{0.5f, 0.0f});
    sprite.setImage(heroLookFor(prefs.readInt(keys::Player)));
    sprite.setOrder(3);
    ColliderDef body;
    body.size = {0.5f, 0.7f};
    body.offset = {0.0f, 0.4f};
    body.body = BodyType::Moving;
    hero.addComponent<Collider2D>(body);
    return hero;
}

GameObject& addStickBody(Engine& e, Vec3 at, float thickness, Vec2 sprite, const Prefs& prefs) {
    GameObject& stick = object(e, "stick", nullptr, at);
    stick.transform().setLocalScale({thickness, 0.0f, 1.0f});
    auto& look = stick.addComponent<Sprite>(sprite, Vec2{0.5f, 0.0f});
    look.setImage(stickLookFor(prefs.readInt(keys::SelectedStick)));
    look.setOrder(2);
    return stick;
}

void wireRun(const RunManager& run, const StartPillars& pillars, GameObject& cherry, NEWSTICK& stick,
             CamerMove& follow, TextLabel& score, const RunScreenPanel& panels, SoundSource& perfectSound) {
    Gamemanager1& manager = run.manager;
    manager.newstick = Ref<NEWSTICK>(&stick);
    manager.socre = 0;
    manager.cmmove = Ref<CamerMove>(&follow);
    manager.scoretext = Ref<TextLabel>(&score);
    manager.currentscore = Ref<TextLabel>(&panels.finalScore);
    manager.nextcube = ObjectRef(&pillars.next);
    manager.cubetogenerate = ObjectRef(&pillars.tmpl);
    manager.previous = ObjectRef(&pillars.first);
    manager.current = ObjectRef(&pillars.next);
    manager.previous1 = ObjectRef(&run.chainMarker);
    manager.cherryprefab = ObjectRef(&cherry);
    manager.perfectsound = Ref<SoundSource>(&perfectSound);

    panels.screen.mainpanel = ObjectRef(&panels.hud);
    panels.screen.exitpanel = ObjectRef(&panels.exitpanel);
    panels.screen.stickscript = Ref<NEWSTICK>(&stick);
}

}  // namespace pillars::kit
