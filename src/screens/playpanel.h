#pragma once

#include "platform/Component.h"
#include "platform/ObjectRef.h"
#include "platform/Ref.h"

namespace pillars {

class NEWSTICK;

// The run screen panel: pause (button or back key), resume, leave for the
// main menu, restart.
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
};

}  // namespace pillars
