#include "run/CamerMove.h"

#include <string_view>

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
    transform().setPosition(moveTowards(here, target, speed * engine().time().deltaTime()));
}

}  // namespace pillars
