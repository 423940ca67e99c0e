#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Ref.h"
#include "engine/SoundSource.h"

namespace pillars {

class NEWSTICK;

// The run screen panel: pause (button or back key), resume, leave for the
// main menu, restart. A resume gives the run back exactly as it was paused:
// the stick keeps its state, and the looping sounds the pause silenced
// sound again.
class playpanel : public ComponentBase<playpanel> {
public:
    ObjectRef mainpanel;  // shown while the run is played
    ObjectRef exitpanel;  // the pause panel, asking whether to leave
    Ref<NEWSTICK> stickscript;

    void update() override;

    void pausebutton();
    void nobuttonclick();
    void yesbuttonclick();
    void restartbutton();
    void mainmenubutton();

private:
    void silenceLoops();
    void restoreLoops();

    std::vector<Ref<SoundSource>> silenced_;
};

}  // namespace pillars
