#include "screens/InputHint.h"

#include "engine/Engine.h"
#include "engine/TextLabel.h"

namespace pillars {

void InputHint::start() { update(); }

void InputHint::update() {
    TextLabel* l = label.get();
    if (l == nullptr) {
        return;
    }
    const std::string& now = l->text();
    if (now != byPointer && now != byKeyboard && now != byPad) {
        return;
    }
    InputDevice device = engine().input().lastDevice();
    const std::string& wanted = device == InputDevice::Keyboard ? byKeyboard
                                : device == InputDevice::Pad    ? byPad
                                                                : byPointer;
    if (now != wanted) {
        l->setText(wanted);
    }
}

}  // namespace pillars
