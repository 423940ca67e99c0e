/*
 * Registers the strip with the engine on awake, withdraws it on destroy.
 */
#include "engine/MeshRenderer.h"

#include "engine/Engine.h"

namespace pillars {

void MeshRenderer::awake() { engine().addStrip(*this); }

void MeshRenderer::onDestroy() { engine().removeStrip(*this); }

}  // namespace pillars
