#pragma once

#include <cstdint>
#include <vector>

#include "core/Vec.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Ref.h"
#include "run/ShownNumber.h"

namespace pillars {

class CamerMove;
class NEWSTICK;
class SoundSource;
class TextLabel;
class genratestick;
class player;

// The run manager: the score, the pillars ahead and behind, the perfect
// landing and the stick's speed ramp. The stick and the hero call into it at
// fixed moments of a turn; it has no turn logic of its own.
class Gamemanager1 : public ComponentBase<Gamemanager1> {
public:
    Ref<NEWSTICK> newstick;
    std::int32_t socre = 50;
    Ref<player> Player;       // the classic run's hero
    Ref<genratestick> Stick;  // the classic run's stick
    Ref<CamerMove> cmmove;
    Ref<TextLabel> scoretext;
    Ref<TextLabel> currentscore;
    Vec3 pos{};
    ObjectRef nextcube;
    ObjectRef cubetogenerate;  // the pillar template
    ObjectRef previous;
    ObjectRef current;
    ObjectRef previous1;
    bool gamepaused = false;
    ObjectRef cherryprefab;  // the bone template
    Ref<SoundSource> perfectsound;
    std::int32_t playermoves = 0;
    ObjectRef perfecttext;

    void start() override;
    void update() override;

    void generatenextcube();
    void deletepilar();
    void checkperfect(float targetx);
    void incresestickspeed();

private:
    void sweepBonesBehind(const GameObject& standingOn);

    // The bones laid out this run and not yet gone.
    std::vector<ObjectRef> bones_;
    ShownNumber shownScore_;
    ShownNumber shownFinalScore_;
};

}  // namespace pillars
