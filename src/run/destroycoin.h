#pragma once

#include "platform/Component.h"

namespace pillars {

// On every bone: removes it when the hero picks it up.
class destroycoin : public ComponentBase<destroycoin> {
public:
    void destroy();
};

}  // namespace pillars
