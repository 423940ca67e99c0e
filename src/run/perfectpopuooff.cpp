#include "run/perfectpopuooff.h"

#include "platform/GameObject.h"

namespace pillars {

void perfectpopuooff::disable() { gameObject().setActive(false); }

}  // namespace pillars
