#include "scenes/TutorialScene.h"

#include "engine/Animator.h"
#include "engine/SoundSource.h"
#include "engine/Sprite.h"
#include "run/Gamemanager1.h"
#include "run/NEWPLAYER.h"
#include "run/NEWSTICK.h"
#include "run/TutorialManager.h"
#include "scenes/PlayScene.h"
#include "scenes/SceneKit.h"
#include "screens/InputHint.h"
#include "screens/playpanel.h"

namespace pillars {

void buildTutorialScene(Engine& e) {
    // The stick grows 1 unit per unit of height scale from 0.1 inside the
    // first pillar's edge (at 0.75): grown just past 1, its end lies at 1.65
    // to 1.69, well inside a next pillar from 1.45 to 2.25 and clear of its
    // centre, so the landing is never judged perfect.
    PlaySettings settings;
    settings.backgrounds = {"background-dawn"};
    settings.nextPillarX = 1.85f;
    settings.nextPillarWidth = 0.8f;
    RunScene run = buildRunScene(e, settings);

    // The run's stick stays the run manager's: the hero's arrival resets it,
    // and switched off it never grows here.
    run.stick.setEnabled(false);
    // No pause: the panel would switch off the run's stick, not the tutorial's.
    run.screen.setEnabled(false);
    run.pauseButton.setActive(false);
    run.hint.setActive(false);
    run.hero.helptext.reset();
    // A too-short stick goes back to the starting pillar's edge.
    run.manager.previous1 = ObjectRef(&run.firstPillar);

    float edge = run.firstPillar.getComponent<Sprite>()->worldBounds().max.x - 0.1f;
    GameObject& stickObject = kit::object(e, "tutorialstick", nullptr, true, {edge, 0.0f, 4.0f});
    stickObject.transform().setLocalScale({0.02f, 0.0f, 1.0f});
    const Sprite& runStick = *run.stick.gameObject().getComponent<Sprite>();
    auto& sprite = stickObject.addComponent<Sprite>(runStick.size(), runStick.pivot());
    sprite.setImage(runStick.image());
    sprite.setOrder(runStick.order());
    stickObject.addComponent<SoundSource>();
    auto& anim = stickObject.addComponent<Animator>();
    auto& tutorial = stickObject.addComponent<TutorialManager>();
    Ref<TutorialManager> tutorialRef(&tutorial);

    GameObject& helpObject = kit::object(e, "helpImage", &run.canvas);
    kit::picture(helpObject, "help-hold", {{0.3f, 0.34f}, {0.7f, 0.5f}});
    GameObject& helpTextObject = kit::object(e, "help", &run.canvas);
    auto& help = kit::label(helpTextObject, "Hold anywhere until the stick stops growing, then let go",
                            {{0.04f, 0.585f}, {0.96f, 0.735f}}, 0.03f);
    help.setBacking(kit::kTextPlate);
    auto& worded = helpTextObject.addComponent<InputHint>();
    worded.label = Ref<TextLabel>(&help);
    worded.byPointer = help.text();
    worded.byKeyboard = "Hold Space until the stick stops growing, then let go";
    worded.byPad = "Hold A until the stick stops growing, then let go";
    Button& start = kit::button(e, run.canvas, "LetsStart", {{0.25f, 0.52f}, {0.75f, 0.6f}}, "Start the game",
                                [tutorialRef] { tutorialRef->LetsStart(); });
    start.gameObject().setActive(false);
    // Once shown, a confirming key starts the game; before, it is the touch
    // the lesson asks for.
    start.setDefaultFocus(true);
    // Home by the back key or a pointer: the confirming keys are the
    // lesson's touch, whatever arrow or Tab came before.
    Button& home = kit::button(
        e, run.canvas, "Home", {{0.85f, 0.925f}, {0.97f, 0.9925f}}, "",
        [tutorialRef] { tutorialRef->Home(); }, "icon-home");
    home.setInFocusRing(false);
    home.setBackKeyPresses(true);

    tutorial.GM = Ref<Gamemanager1>(&run.manager);
    tutorial.player = Ref<NEWPLAYER>(&run.hero);
    tutorial.anim = Ref<Animator>(&anim);
    tutorial.stickstand = Ref<SoundSource>(&run.growSound);
    tutorial.flstick = SoundClip{"stick-land"};
    tutorial.StartBtn = ObjectRef(&start.gameObject());
    tutorial.helpImage = ObjectRef(&helpObject);
    tutorial.help = Ref<TextLabel>(&help);
}

}  // namespace pillars
