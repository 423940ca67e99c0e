#include "run/CamerMove.h"

#include "platform/Engine.h"
#include "platform/MathUtil.h"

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
