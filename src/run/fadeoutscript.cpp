/*
 * Lowers a label's alpha frame by frame, then destroys its object.
 */
#include "run/fadeoutscript.h"

#include "core/MathUtil.h"
#include "engine/Engine.h"
#include "engine/TextLabel.h"

namespace pillars {

void fadeoutscript::update() {
    auto* label = gameObject().getComponent<TextLabel>();
    if (label == nullptr) {
        return;
    }
    Color c = label->color();
    c.a = lerp(c.a, 0.0f, engine().time().deltaTime() * fadingspeed);
    label->setColor(c);
    // Each step takes only a share of what is left (a tenth at 0.02 s and speed 5), so the end is
    // a threshold, not zero.
    if (c.a <= 0.05f) {
        engine().destroy(gameObject());
    }
}

}  // namespace pillars
