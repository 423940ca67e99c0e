#include "platform/MeshRenderer.h"

#include "platform/Engine.h"

namespace pillars {

void MeshRenderer::awake() { engine().addStrip(*this); }

void MeshRenderer::onDestroy() { engine().removeStrip(*this); }

}  // namespace pillars
