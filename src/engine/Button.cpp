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
    if (canClick()) {
        onClick_();
    }
}

}  // namespace pillars
