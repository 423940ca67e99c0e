#include "screens/playpanel.h"

#include "ads/ADCalling.h"
#include "engine/Engine.h"
#include "engine/SoundSource.h"
#include "run/Gamemanager1.h"
#include "run/NEWSTICK.h"
#include "storage/PreferenceStore.h"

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
    // A paused game is often left for good: what it saved is put on disk now.
    engine().preferences().flush();
    silenceLoops();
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
    // The stick is left as it was: re-arming it here would let a stick
    // already dropped grow and drop a second time.
    restoreLoops();
}

void playpanel::yesbuttonclick() {
    nobuttonclick();
    engine().loadScene("mainmenu");
}

// A sound that loops (the growing stick) would go on under the pause panel.
void playpanel::silenceLoops() {
    silenced_.clear();
    for (GameObject* o : engine().objects()) {
        if (o->isTemplate() || !o->activeInHierarchy()) {
            continue;
        }
        for (std::size_t i = 0; i < o->componentCount(); ++i) {
            auto* source = dynamic_cast<SoundSource*>(o->component(i));
            if (source != nullptr && source->loop() && source->isPlaying()) {
                source->stop();
                silenced_.emplace_back(source);
            }
        }
    }
}

void playpanel::restoreLoops() {
    for (const Ref<SoundSource>& ref : silenced_) {
        SoundSource* source = ref.get();
        if (source != nullptr && source->isActiveAndEnabled() && !source->isPlaying()) {
            source->play();
        }
    }
    silenced_.clear();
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
