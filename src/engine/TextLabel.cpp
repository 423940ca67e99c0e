#include "engine/TextLabel.h"

#include "engine/Engine.h"

namespace pillars {

void TextLabel::awake() { engine().addUi(*this); }

void TextLabel::onDestroy() { engine().removeUi(*this); }

}  // namespace pillars
