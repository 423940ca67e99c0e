#include "engine/Button.h"

#include "engine/Engine.h"

namespace pillars {

void Button::awake() {
    engine().addButton(*this);
    engine().addUi(*this);
}

void Button::onDestroy() {
    engine().removeButton(*this);
    engine().removeUi(*this);
}

void Button::click() {
    if (!canClick()) {
        return;
    }
    // Before the operation, which may load another scene.
    if (focusable_ && !engine().buttonSound().empty()) {
        engine().audio().playOnce(engine().buttonSound(), 1.0f);
    }
    onClick_();
}

}  // namespace pillars
