#include "screens/MAINBGRANDOM.h"

#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/Image.h"

namespace pillars {

void MAINBGRANDOM::start() {
    if (bgsprites.empty()) {
        log::error("MAINBGRANDOM on " + gameObject().name() + " has no backgrounds");
        return;
    }
    auto r = static_cast<std::size_t>(engine().random().range(0, static_cast<int>(bgsprites.size())));
    if (Image* background = !bgs.empty() ? bgs[0].get() : nullptr) {
        background->setSprite(bgsprites[r]);
    }
    // A background without a foreground of its own keeps the one shown.
    if (Image* foreground = bgs.size() > 1 ? bgs[1].get() : nullptr;
        foreground != nullptr && r < forgroundsprite.size()) {
        foreground->setSprite(forgroundsprite[r]);
    }
}

}  // namespace pillars
