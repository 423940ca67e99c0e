/*
 * Registers the picture with the engine on awake, withdraws it on destroy.
 */
#include "engine/Image.h"

#include "engine/Engine.h"

namespace pillars {

void Image::awake() { engine().addUi(*this); }

void Image::onDestroy() { engine().removeUi(*this); }

}  // namespace pillars
