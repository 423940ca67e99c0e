#include "run/backgroundimagemove.h"

#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "run/offsetscript.h"

namespace pillars {

std::int32_t backgroundimagemove::rand = 0;

void backgroundimagemove::start() {
    if (backgroundarray.empty()) {
        // The scene must give at least one picture; without one there is
        // nothing to choose and nothing to show.
        log::error("backgroundimagemove on " + gameObject().name() + " has no pictures");
        return;
    }
    rand = engine().random().range(0, static_cast<int>(backgroundarray.size()));
    ofscr->setforground(rand);
    background->setSprite(backgroundarray[static_cast<std::size_t>(rand)]);
}

}  // namespace pillars
