/*
 * Deactivates the object that carries this component, without destroying it.
 */
#include "run/perfectpopuooff.h"

#include "engine/GameObject.h"

namespace pillars {

void perfectpopuooff::disable() { gameObject().setActive(false); }

}  // namespace pillars
