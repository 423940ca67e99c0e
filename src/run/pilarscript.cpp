#include "run/pilarscript.h"

#include "core/FloatBits.h"
#include "core/MathUtil.h"
#include "engine/GameObject.h"

namespace pillars {

void pilarscript::start() {
    Vec3 own = transform().position();
    initialpos = {own.x, initialpos.y, own.z};
    transform().setPosition(initialpos);
}

void pilarscript::update() {
    Transform& t = transform();
    // A pillar with no parent that is where it belongs would be put exactly
    // there again, as it was in every frame of its life after the first few:
    // nothing to do (the same bits, so not even the sign of a zero differs).
    Vec3 here = t.localPosition();
    if (t.parent() == nullptr && sameBits(here, initialpos)) {
        return;
    }
    // A fixed step per frame, on purpose not scaled by the frame time.
    t.setPosition(moveTowards(t.position(), initialpos, 0.1f));
}

}  // namespace pillars
