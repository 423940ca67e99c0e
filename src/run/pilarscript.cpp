#include "run/pilarscript.h"

#include "core/MathUtil.h"
#include "engine/GameObject.h"

namespace pillars {

void pilarscript::start() {
    Vec3 own = transform().position();
    initialpos = {own.x, initialpos.y, own.z};
    transform().setPosition(initialpos);
}

void pilarscript::update() {
    // A fixed step per frame, on purpose not scaled by the frame time.
    transform().setPosition(moveTowards(transform().position(), initialpos, 0.1f));
}

}  // namespace pillars
