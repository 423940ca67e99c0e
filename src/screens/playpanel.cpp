#include "screens/playpanel.h"

#include "ads/ADCalling.h"
#include "platform/Engine.h"
#include "run/Gamemanager1.h"
#include "run/NEWSTICK.h"

namespace pillars {

void playpanel::update() {
    // The held state: a long hold pauses once, since the pause hides the panel.
    if (engine().input().backHeld() && mainpanel.alive() && mainpanel->activeInHierarchy()) {
        pausebutton();
    }
}

void playpanel::pausebutton() {
    stickscript->setEnabled(false);
    mainpanel->setActive(false);
    exitpanel->setActive(true);
    if (auto* manager = engine().findFirst<Gamemanager1>()) {
        manager->gamepaused = true;
    }
    engine().time().setTimeScale(0.0f);
    if (ADCalling* calling = ADCalling::Instance(engine())) {
        calling->GamePausePanel();
    }
}

void playpanel::nobuttonclick() {
    Gamemanager1* manager = engine().findFirst<Gamemanager1>();
    if (manager != nullptr) {
        manager->gamepaused = false;
    }
    engine().time().setTimeScale(1.0f);
    stickscript->setEnabled(true);
    exitpanel->setActive(false);
    mainpanel->setActive(true);
    if (manager != nullptr) {
        manager->newstick->large = true;
    }
}

void playpanel::yesbuttonclick() {
    nobuttonclick();
    engine().loadScene("mainmenu");
}

// Both are offered on the fail panel; setting the time scale back to 1 makes
// sure the next scene never starts frozen.
void playpanel::restartbutton() {
    engine().time().setTimeScale(1.0f);
    engine().loadScene(engine().activeBuildPosition());
}

void playpanel::mainmenubutton() {
    engine().time().setTimeScale(1.0f);
    engine().loadScene("mainmenu");
}

}  // namespace pillars
