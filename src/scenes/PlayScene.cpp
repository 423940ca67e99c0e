#include "scenes/PlayScene.h"

#include "engine/AnimationEvent.h"
#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/Collider2D.h"
#include "engine/Engine.h"
#include "engine/SoundSource.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "prefs/Prefs.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "run/destroycoin.h"
#include "run/fadeoutscript.h"
#include "run/offsetscript.h"
#include "run/perfectpopuooff.h"
#include "run/soundmanager.h"
#include "scenes/AdObjects.h"
#include "scenes/RunPanels.h"
#include "scenes/RunWorld.h"
#include "scenes/SceneKit.h"
#include "screens/ReviveOffer.h"
#include "screens/playpanel.h"

namespace pillars {
namespace {

// The world: the walking line is y = 0; pillars hang below it, the hero
// stands on it, bones lie just under it (so only an upside-down hero meets
// them). The camera shows 9 x 16 units with the line a third of the way up.
constexpr float kCameraY = 3.0f;
// The camera's centre stands this far to the right of the hero. With 9 units in view, that puts
// the hero 4.5 - 2.2 = 2.3 units from the left edge and leaves 6.7 ahead of it for the next
// pillar.
constexpr float kCameraLead = 2.2f;

using kit::label;
using kit::picture;
using kit::world::button;
using kit::world::object;

// The mark goes on the template, not on a placed pillar, so that the pillars made from it carry
// one too.
GameObject& pillarTemplate(Engine& e, float width) {
    GameObject& p = kit::pillarTemplate(e, width, 0.0f);
    kit::addPerfectMark(e, p);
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
    // The area is 0.35 high and centred 0.3 below the bone's origin, so it spans from 0.125 to
    // 0.475 below it. The gap at the top keeps it clear of things level with the origin.
    ColliderDef area;
    area.size = {0.4f, 0.35f};
    area.offset = {0.0f, -0.3f};
    area.isTrigger = true;
    b.addComponent<Collider2D>(area);
    b.addComponent<destroycoin>();
    return b;
}

// A pillar of the given width with its top on the walking line.
GameObject& placePillar(Engine& e, GameObject& tmpl, float x, float width) {
    // Widths are asked for in world units but passed on as a factor of the template's own width:
    // 1.5 on a template 0.8 wide gives 1.875. The template must therefore have a Sprite whose
    // width is not zero.
    float unit = tmpl.getComponent<Sprite>()->size().x;
    return kit::placePillar(e, tmpl, {x, 0.0f, 0.0f}, width / unit);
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
    auto& scroll = kit::addScenery(e, -5.0f, "foreground", settings.backgrounds);

    // Camera.
    const float heroX = firstEdge - 0.4f;
    GameObject& cameraObject = kit::addMainCamera(e, {heroX + kCameraLead, kCameraY});
    auto& follow = kit::followHero(cameraObject, heroX + kCameraLead, settings.cameraSpeed);
    auto& shake = cameraObject.addComponent<Animator>();
    shake.setEnabled(false);
    MotionSettings shaking;
    shaking.shakeWhileEnabled = true;
    shaking.shakeAmplitude = 0.3f;
    shaking.shakeSeconds = 0.5f;
    shake.setMotionSettings(shaking);

    // Sounds switched on and off by the run.
    auto& perfectSource = kit::addPerfectSound(e);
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
    auto& scoreLabel = kit::addScoreText(e, hud);
    picture(object(e, "boneplate", &hud), "panel", {{0.025f, 0.93f}, {0.3f, 0.99f}}, {1, 1, 1, 0.75f});
    picture(object(e, "boneicon", &hud), "bone", {{0.05f, 0.944f}, {0.13f, 0.976f}});
    GameObject& bonesObject = object(e, "cherrytext", &hud);
    auto& bonesLabel = label(bonesObject, "0", {{0.13f, 0.935f}, {0.28f, 0.985f}}, 0.035f);
    auto& hint = kit::addHelpText(e, hud);
    GameObject& hintObject = hint.gameObject();
    hintObject.addComponent<fadeoutscript>().setEnabled(false);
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
    kit::RunManager run = kit::addRunManager(e);
    Gamemanager1& manager = run.manager;

    // Upside down, the hero meets the bones, and the next pillar.
    GameObject& heroObject = kit::addHeroBody(e, {heroX, 0.0f, 0.0f}, prefs);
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

    GameObject& stickObject =
        kit::addStickBody(e, {firstEdge - 0.1f, 0.0f, 4.0f}, 0.02f, Vec2{5.0f, 1.0f}, prefs);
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
    kit::panelBackdrop(revivePanel, {{0.08f, 0.2f}, {0.92f, 0.76f}});
    label(revivePanel, "Revive?", {{0.2f, 0.665f}, {0.8f, 0.735f}}, 0.06f);
    // The bones the player has, since the run's counter is hidden under the
    // panel.
    picture(object(e, "revivebonesicon", &revivePanel), "bone", {{0.3f, 0.612f}, {0.38f, 0.644f}});
    auto& bonesHad =
        label(object(e, "revivebones", &revivePanel), "", {{0.39f, 0.605f}, {0.72f, 0.65f}}, 0.032f);
    Ref<NEWPLAYER> heroRef(&hero);
    Button& bonesButton = button(e, revivePanel, "ReviveWithBones", {{0.15f, 0.515f}, {0.85f, 0.595f}},
                                 "Revive for 3 bones", [heroRef] { heroRef->ReviveWithBones(); });
    Button& videoButton = button(e, revivePanel, "ReviveWithad", {{0.15f, 0.425f}, {0.85f, 0.505f}},
                                 "Revive for a video", [heroRef] { heroRef->ReviveWithad(); });
    Button& declineButton = button(e, revivePanel, "failfunction", {{0.3f, 0.34f}, {0.7f, 0.41f}},
                                   "No thanks", [heroRef] { heroRef->failfunction(); });
    auto& offer = revivePanel.addComponent<ReviveOffer>();
    offer.hero = heroRef;
    offer.withBones = Ref<Button>(&bonesButton);
    offer.withVideo = Ref<Button>(&videoButton);
    offer.decline = Ref<Button>(&declineButton);
    offer.bones = Ref<TextLabel>(&bonesHad);
    // Messages on a plate of their own inside the card, clear of its
    // buttons, over the panel that is open.
    GameObject& messageObject = object(e, "Message", &canvas, {}, false);
    picture(messageObject, "panel", {{0.12f, 0.225f}, {0.88f, 0.315f}}, {0.1f, 0.1f, 0.15f, 0.92f});
    auto& message = label(messageObject, "", {{0.14f, 0.24f}, {0.86f, 0.3f}}, 0.03f, {1, 0.85f, 0.3f, 1});

    // The run screen panel: pause, the leave question, restart and home.
    kit::RunScreenPanel panels = kit::addRunScreenPanel(e, canvas, hud);

    // Scene values.
    kit::wireRun(run, {pillar, first, next}, bone, stick, follow, scoreLabel, panels, perfectSource);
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
    return {manager, hero, stick, growSource, panels.screen, canvas, first, panels.pauseButton, hintObject};
}

}  // namespace pillars
