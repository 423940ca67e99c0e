#include "scenes/PlayScene.h"

#include "engine/AnimationEvent.h"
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
#include "run/destroycoin.h"
#include "run/fadeoutscript.h"
#include "run/offsetscript.h"
#include "run/perfectpopuooff.h"
#include "run/pilarscript.h"
#include "run/soundmanager.h"
#include "scenes/AdObjects.h"
#include "scenes/RunPanels.h"
#include "scenes/SceneKit.h"
#include "screens/Looks.h"
#include "screens/playpanel.h"

namespace pillars {
namespace {

// The world: the walking line is y = 0; pillars hang below it, the hero
// stands on it, bones lie just under it (so only an upside-down hero meets
// them). The camera shows 9 x 16 units with the line a third of the way up.
constexpr float kPillarHeight = 10.0f;
constexpr float kPillarHeightScale = 0.7124999f;
constexpr float kCameraHalfHeight = 8.0f;
constexpr float kCameraY = 3.0f;
constexpr float kCameraLead = 2.2f;

using kit::label;
using kit::world::button;
using kit::world::object;

using kit::picture;

GameObject& pillarTemplate(Engine& e, float width) {
    GameObjectDef def;
    def.name = "pillar";
    def.tag = "Pilar";
    GameObject& p = e.createTemplate(def);
    auto& sprite = p.addComponent<Sprite>(Vec2{width, kPillarHeight}, Vec2{0.5f, 1.0f});
    sprite.setImage("pillar");
    sprite.setOrder(1);
    // The body is the whole pillar below the walking line: an upright hero's
    // body, which starts just above the line, never touches its top.
    ColliderDef body;
    body.size = {width, kPillarHeight};
    body.offset = {0.0f, -kPillarHeight / 2.0f};
    p.addComponent<Collider2D>(body);
    p.addComponent<pilarscript>().initialpos = {0.0f, 0.0f, 0.0f};

    GameObjectDef mark;
    mark.name = "perfectpoint";
    mark.tag = "perfectpoint";
    mark.parent = &p;
    GameObject& m = e.createObject(mark);
    auto& ms = m.addComponent<Sprite>(Vec2{0.2f, 0.08f}, Vec2{0.5f, 1.0f});
    ms.setImage("perfectpoint");
    ms.setOrder(2);
    return p;
}

GameObject& boneTemplate(Engine& e) {
    GameObjectDef def;
    def.name = "bone";
    def.tag = "coin";
    GameObject& b = e.createTemplate(def);
    auto& sprite = b.addComponent<Sprite>(Vec2{0.45f, 0.3f}, Vec2{0.5f, 1.0f});
    sprite.setImage("bone");
    sprite.setOrder(2);
    ColliderDef area;
    area.size = {0.4f, 0.35f};
    area.offset = {0.0f, -0.3f};
    area.isTrigger = true;
    b.addComponent<Collider2D>(area);
    b.addComponent<destroycoin>();
    return b;
}

// A pillar of the given width with its top on the walking line; its centre
// mark keeps its own size, as for every pillar made during the run.
GameObject& placePillar(Engine& e, GameObject& tmpl, float x, float width) {
    GameObject& p = e.instantiate(tmpl, {x, 0.0f, 0.0f}, Quat::identity());
    Transform* mark = p.transform().find("perfectpoint");
    mark->setParent(nullptr);
    float unit = tmpl.getComponent<Sprite>()->size().x;
    p.transform().setLocalScale({width / unit, kPillarHeightScale, 1.0f});
    mark->setParent(&p.transform());
    return p;
}

}  // namespace

void buildPlayScene(Engine& e) { buildRunScene(e, PlaySettings{}); }

RunScene buildRunScene(Engine& e, const PlaySettings& settings) {
    addAdObjects(e);
    Prefs prefs(e.preferences());
    GameObject& pillar = pillarTemplate(e, settings.pillarWidth);
    GameObject& bone = boneTemplate(e);
    GameObject& first = placePillar(e, pillar, 0.0f, 1.5f);
    GameObject& next = placePillar(e, pillar, settings.nextPillarX, settings.nextPillarWidth);
    const float firstEdge = 0.75f;

    // Scenery.
    GameObject& foreground = object(e, "foreground", nullptr, {0.0f, -5.0f, 1.0f});
    auto& strip = foreground.addComponent<MeshRenderer>();
    strip.setImage("foreground");
    strip.setTileSize({4.5f, 1.6f});
    strip.setOrder(5);
    auto& scroll = foreground.addComponent<offsetscript>();
    GameObject& background = object(e, "background");
    auto& bgImage = background.addComponent<Image>(settings.backgrounds.front());
    bgImage.setBehindWorld(true);
    auto& bg = background.addComponent<backgroundimagemove>();
    bg.background = Ref<Image>(&bgImage);
    bg.backgroundarray = settings.backgrounds;
    bg.ofscr = Ref<offsetscript>(&scroll);

    // Camera.
    const float heroX = firstEdge - 0.4f;
    GameObject& cameraObject =
        object(e, "Main Camera", nullptr, {heroX + kCameraLead, kCameraY, -10.0f}, true, "MainCamera");
    cameraObject.addComponent<Camera>(kCameraHalfHeight, 9.0f / 16.0f);
    auto& follow = cameraObject.addComponent<CamerMove>();
    follow.targetx = heroX + kCameraLead;
    follow.speed = settings.cameraSpeed;
    follow.zpos = -10.0f;
    auto& shake = cameraObject.addComponent<Animator>();
    shake.setEnabled(false);
    MotionSettings shaking;
    shaking.shakeWhileEnabled = true;
    shaking.shakeAmplitude = 0.3f;
    shaking.shakeSeconds = 0.5f;
    shake.setMotionSettings(shaking);

    // Sounds switched on and off by the run.
    GameObject& perfectSound = object(e, "perfectsound", nullptr, {}, false);
    auto& perfectSource = perfectSound.addComponent<SoundSource>(SoundClip{"perfect"}, false, true);
    GameObject& growSound = object(e, "stickstand", nullptr, {}, false);
    auto& growSource = growSound.addComponent<SoundSource>(SoundClip{"stick-grow"}, true, true);
    GameObject& fallSound = object(e, "soundmanager");
    auto& fallSource = fallSound.addComponent<SoundSource>(SoundClip{"fall"});
    auto& drops = fallSound.addComponent<soundmanager>();
    drops.playerfall = Ref<SoundSource>(&fallSource);

    // In-run panel.
    GameObject& canvas = object(e, "canvas");
    GameObject& hud = object(e, "playpanel", &canvas);
    picture(object(e, "scoreplate", &hud), "panel", {{0.36f, 0.835f}, {0.64f, 0.945f}}, {1, 1, 1, 0.85f});
    GameObject& scoreObject = object(e, "scoretext", &hud);
    auto& scoreLabel = label(scoreObject, "0", {{0.35f, 0.84f}, {0.65f, 0.94f}}, 0.08f);
    picture(object(e, "boneplate", &hud), "panel", {{0.025f, 0.93f}, {0.3f, 0.99f}}, {1, 1, 1, 0.75f});
    picture(object(e, "boneicon", &hud), "bone", {{0.05f, 0.944f}, {0.13f, 0.976f}});
    GameObject& bonesObject = object(e, "cherrytext", &hud);
    auto& bonesLabel = label(bonesObject, "0", {{0.13f, 0.935f}, {0.28f, 0.985f}}, 0.035f);
    GameObject& hintObject = object(e, "helptext", &hud);
    auto& hint =
        label(hintObject, "Hold to grow the stick, let go to drop it", {{0.1f, 0.62f}, {0.9f, 0.7f}}, 0.035f);
    hintObject.addComponent<fadeoutscript>().setEnabled(false);
    GameObject& messageObject = object(e, "Message", &canvas, {}, false);
    auto& message = label(messageObject, "", {{0.1f, 0.5f}, {0.9f, 0.56f}}, 0.035f, {1, 0.85f, 0.3f, 1});

    GameObject& popup = object(e, "perfecttext", &canvas, {}, false);
    picture(popup, "perfect-popup", {{0.2f, 0.715f}, {0.8f, 0.805f}});
    label(popup, "PERFECT +3", {{0.25f, 0.72f}, {0.75f, 0.8f}}, 0.06f, {1, 0.9f, 0.2f, 1});
    auto& popupOff = popup.addComponent<perfectpopuooff>();
    Ref<perfectpopuooff> popupRef(&popupOff);
    popup.addComponent<AnimationEvent>(1.0f, [popupRef] {
        if (perfectpopuooff* p = popupRef.get()) {
            p->disable();
        }
    });

    // The hero, its stick and the run manager refer to each other.
    GameObject& managerObject = object(e, "GameManager");
    auto& manager = managerObject.addComponent<Gamemanager1>();
    GameObject& chainMarker = object(e, "previous1", &managerObject);

    GameObject& heroObject = object(e, "Player", nullptr, {heroX, 0.0f, 0.0f}, true, "Player");
    auto& heroSprite = heroObject.addComponent<Sprite>(Vec2{0.6f, 0.8f}, Vec2{0.5f, 0.0f});
    heroSprite.setImage(heroLookFor(prefs.readInt(keys::Player)));
    heroSprite.setOrder(3);
    // Starts just above the walking line: upright, the hero only meets a
    // pillar's side; upside down it meets the bones, and the next pillar.
    ColliderDef heroBody;
    heroBody.size = {0.5f, 0.7f};
    heroBody.offset = {0.0f, 0.4f};
    heroBody.body = BodyType::Moving;
    heroObject.addComponent<Collider2D>(heroBody);
    heroObject.addComponent<SoundSource>();
    auto& heroAnim = heroObject.addComponent<Animator>();
    MotionSettings walking;
    walking.bob = true;
    walking.bobOnlyWhileMoving = true;
    walking.bobHeight = 0.07f;
    walking.bobRate = 4.5f;
    heroAnim.setMotionSettings(walking);
    auto& hero = heroObject.addComponent<NEWPLAYER>();
    drops.hero = Ref<NEWPLAYER>(&hero);

    GameObject& stickObject = object(e, "stick", nullptr, {firstEdge - 0.1f, 0.0f, 4.0f});
    stickObject.transform().setLocalScale({0.02f, 0.0f, 1.0f});
    auto& stickSprite = stickObject.addComponent<Sprite>(Vec2{5.0f, 1.0f}, Vec2{0.5f, 0.0f});
    stickSprite.setImage(stickLookFor(prefs.readInt(keys::SelectedStick)));
    stickSprite.setOrder(2);
    stickObject.addComponent<SoundSource>();
    auto& stickAnim = stickObject.addComponent<Animator>();
    MotionSettings kicking;
    kicking.squashOn = "kick";
    kicking.squashAmount = {1.2f, 0.03f};
    kicking.squashSeconds = 0.3f;
    stickAnim.setMotionSettings(kicking);
    auto& stick = stickObject.addComponent<NEWSTICK>();

    // Revive and fail panels.
    GameObject& revivePanel = object(e, "RevivePanel", &canvas, {}, false);
    kit::panelBackdrop(revivePanel, {{0.08f, 0.22f}, {0.92f, 0.73f}});
    label(revivePanel, "Revive?", {{0.2f, 0.6f}, {0.8f, 0.68f}}, 0.06f);
    Ref<NEWPLAYER> heroRef(&hero);
    button(e, revivePanel, "ReviveWithBones", {{0.15f, 0.46f}, {0.85f, 0.54f}}, "Revive for 3 bones",
           [heroRef] { heroRef->ReviveWithBones(); });
    Button& videoButton = button(e, revivePanel, "ReviveWithad", {{0.15f, 0.36f}, {0.85f, 0.44f}},
                                 "Revive for a video", [heroRef] { heroRef->ReviveWithad(); });
    button(e, revivePanel, "failfunction", {{0.3f, 0.26f}, {0.7f, 0.33f}}, "No thanks",
           [heroRef] { heroRef->failfunction(); });

    // The run screen panel: pause, the leave question, restart and home.
    kit::RunScreenPanel panels = kit::addRunScreenPanel(e, canvas, hud);
    playpanel& screen = panels.screen;

    // Scene values.
    manager.newstick = Ref<NEWSTICK>(&stick);
    manager.socre = 0;
    manager.cmmove = Ref<CamerMove>(&follow);
    manager.scoretext = Ref<TextLabel>(&scoreLabel);
    manager.currentscore = Ref<TextLabel>(&panels.finalScore);
    manager.nextcube = ObjectRef(&next);
    manager.cubetogenerate = ObjectRef(&pillar);
    manager.previous = ObjectRef(&first);
    manager.current = ObjectRef(&next);
    manager.previous1 = ObjectRef(&chainMarker);
    manager.cherryprefab = ObjectRef(&bone);
    manager.perfectsound = Ref<SoundSource>(&perfectSource);
    manager.perfecttext = ObjectRef(&popup);

    stick.GM = Ref<Gamemanager1>(&manager);
    stick.player = Ref<NEWPLAYER>(&hero);
    stick.anim = Ref<Animator>(&stickAnim);
    stick.stickstand = Ref<SoundSource>(&growSource);
    stick.flstick = SoundClip{"stick-land"};

    hero.GM = Ref<Gamemanager1>(&manager);
    hero.movespeed = settings.walkSpeed;
    hero.fallingspeed = 15.0f;
    hero.ofsetscript = Ref<offsetscript>(&scroll);
    hero.cherrytext = Ref<TextLabel>(&bonesLabel);
    hero.anim = Ref<Animator>(&heroAnim);
    hero.cameraani = Ref<Animator>(&shake);
    hero.stickrefrence = Ref<NEWSTICK>(&stick);
    hero.reachedsound = SoundClip{"reached"};
    hero.flipupsound = SoundClip{"flip"};
    hero.Message = Ref<TextLabel>(&message);
    hero.helptext = Ref<TextLabel>(&hint);
    hero.highestscore = Ref<TextLabel>(&panels.best);
    hero.playpanel = ObjectRef(&hud);
    hero.failpanel = ObjectRef(&panels.failpanel);
    hero.RevivePanel = ObjectRef(&revivePanel);
    hero.ReviveButton = ObjectRef(&videoButton.gameObject());
    hero.canflip = true;

    screen.mainpanel = ObjectRef(&hud);
    screen.exitpanel = ObjectRef(&panels.exitpanel);
    screen.stickscript = Ref<NEWSTICK>(&stick);
    return {manager, hero, stick, growSource, screen, canvas, first, panels.pauseButton, hintObject};
}

}  // namespace pillars
