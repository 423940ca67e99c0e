#include "run/CamerMove.h"

#include <cmath>
#include <string_view>

#include "core/FloatBits.h"
#include "core/MathUtil.h"
#include "engine/Engine.h"

namespace pillars {

void CamerMove::update() {
    // As a view, not a C string: no length to count each frame.
    if (gameObject().name() == std::string_view("Main Camera")) {
        zpos = -10.0f;
    }
    Vec3 here = transform().position();
    Vec3 target{targetx, here.y, zpos};
    // Already there to the bit, with no parent to work its local place out
    // through: the step would hand back the same bits and the move change
    // nothing, as in most frames between two arrivals. Finite only: an
    // infinity less itself is no zero.
    if (transform().parent() == nullptr && std::isfinite(here.x) && std::isfinite(here.y) &&
        std::isfinite(here.z) && sameBits(here, target)) {
        return;
    }
    transform().setPosition(moveTowards(here, target, speed * engine().time().deltaTime()));
}

}  // namespace pillars
