#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ObjectRef.h"

namespace pillars {

// The classic run manager: walks one object to a target, creates one block
// ahead at start, and reshapes that block when the walker gets there. It
// knows nothing of the rest of the game.
class gamemanager : public ComponentBase<gamemanager> {
public:
    ObjectRef target;          // where the walker goes; none while idle
    ObjectRef nextcube;        // the block made at start
    ObjectRef cubetogenerate;  // the block template, with at least one child
    ObjectRef player;          // the walker
    float speed = 0.0f;
    // Where the next block goes: one value for every manager, reset by each start.
    static float pos;
    std::int32_t score = 0;
    std::int32_t point = 0;
    // The stops of the old route. Kept for the record; nothing reads them.
    std::vector<std::string> pointname{"saddar",     "mareer chowk",   "Liaquat Bagh", "committe chowk",
                                       "waris khan", "chandani chowk", "Rehmanabad",   "6th road",
                                       "shamsabad",  "faizabad",       "islamabad"};

    void start() override;
    void update() override;

    void generatenextcube();
};

}  // namespace pillars
