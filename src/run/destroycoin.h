#pragma once

#include "engine/Component.h"

namespace pillars {

// On every bone: removes it when the hero picks it up.
class destroycoin : public ComponentBase<destroycoin> {
public:
    void destroy();
};

}  // namespace pillars
