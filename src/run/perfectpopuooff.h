#pragma once

#include "engine/Component.h"

namespace pillars {

// On the perfect popup: hides it. The popup's own timing calls disable.
class perfectpopuooff : public ComponentBase<perfectpopuooff> {
public:
    void disable();
};

}  // namespace pillars
