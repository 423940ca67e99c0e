#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

namespace pillars {

class MeshRenderer;

// Scrolls the foreground strip's texture while the hero walks.
class offsetscript : public ComponentBase<offsetscript> {
public:
    float scrollSpeed = 0.01f;
    Ref<MeshRenderer> rend;
    float offset = 0.0f;

    // Prepares the strip and switches the scrolling off; `val` is not used.
    void setforground(int val);
    void update() override;
};

}  // namespace pillars
