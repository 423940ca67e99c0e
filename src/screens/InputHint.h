#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace pillars {

class TextLabel;

// A hint that names what the player holds: a finger or the mouse, the
// keyboard's Space, or the game controller's A, whichever was used last.
// It words the label only while the label shows one of its wordings, so
// that a text the game puts there in its place stays.
class InputHint : public ComponentBase<InputHint> {
public:
    Ref<TextLabel> label;
    std::string byPointer;
    std::string byKeyboard;
    std::string byPad;

    void start() override;
    void update() override;
};

}  // namespace pillars
