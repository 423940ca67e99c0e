/*
 * Keeps the image in the engine's UI from awake until onDestroy.
 */
#include "platform/Image.h"

#include "platform/Engine.h"

namespace pillars {

void Image::awake() { engine().addUi(*this); }

void Image::onDestroy() { engine().removeUi(*this); }

}  // namespace pillars
