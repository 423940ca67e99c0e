#include "screens/PlayerSelection.h"

#include "engine/Engine.h"
#include "prefs/Prefs.h"

namespace pillars {

void PlayerSelection::start() { ShowChosen(); }

// An index that names no hero shows none.
void PlayerSelection::ShowChosen() {
    std::int32_t chosen = Prefs(engine().preferences()).readInt(keys::Player);
    for (std::size_t k = 0; k < Player.size(); ++k) {
        if (GameObject* hero = Player[k].get()) {
            hero->setActive(static_cast<std::int64_t>(k) == chosen);
        }
    }
}

}  // namespace pillars
