#pragma once

#include "core/Task.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Ref.h"
#include "run/RunStickParts.h"

namespace pillars {

class TextLabel;

// The tutorial's stick: the run's stick with a growth cap at height scale 1
// and a length test on release. A stick let go before it stopped growing is
// put back with a hint; a full one is dropped as in the run, the hero walks
// across, and a start button is offered that marks the tutorial as done.
// Only a stick that lands does that: one that falls short (a mere tap) is
// put back with the hint once it has been seen to miss, and the hero stays.
class TutorialManager : public ComponentBase<TutorialManager>, public RunStickParts {
public:
    ObjectRef StartBtn;
    ObjectRef helpImage;
    Ref<TextLabel> help;

    void start() override;
    void update() override;

    float gettargetx();
    void resetstick(const ObjectRef& obj);
    Task changepressedstate();
    Task soundfallwait();
    void LetsStart();
    void Home();

private:
    void tryAgain();
};

}  // namespace pillars
