/*
 * Shifts a material's texture sideways by elapsed time while enabled.
 */
#include "run/offsetscript.h"

#include "engine/Engine.h"
#include "engine/MeshRenderer.h"

namespace pillars {

void offsetscript::setforground(int /*val*/) {
    rend = Ref<MeshRenderer>(gameObject().getComponent<MeshRenderer>());
    // Keeps update() from running until the component is enabled again; it needs the `rend` set
    // above.
    setEnabled(false);
}

void offsetscript::update() {
    offset += engine().time().deltaTime() * scrollSpeed;
    rend->material().setTextureOffset("_MainTex", {offset, 0.0f});
}

}  // namespace pillars
