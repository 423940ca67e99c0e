#include "engine/AnimationEvent.h"

namespace pillars {

void AnimationEvent::onEnable() {
    cancelInvoke("animation end");
    invoke("animation end", seconds_, [this] {
        if (call_) {
            call_();
        }
    });
}

void AnimationEvent::onDisable() { cancelInvoke("animation end"); }

}  // namespace pillars
