/*
 * Has the engine destroy the object that carries this component.
 */
#include "run/destroycoin.h"

#include "engine/Engine.h"

namespace pillars {

void destroycoin::destroy() { engine().destroy(gameObject()); }

}  // namespace pillars
