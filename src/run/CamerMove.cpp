#include "run/CamerMove.h"

#include "core/MathUtil.h"
#include "engine/Engine.h"

namespace pillars {

void CamerMove::update() {
    if (gameObject().name() == "Main Camera") {
        zpos = -10.0f;
    }
    Vec3 here = transform().position();
    Vec3 target{targetx, here.y, zpos};
    transform().setPosition(moveTowards(here, target, speed * engine().time().deltaTime()));
}

}  // namespace pillars
