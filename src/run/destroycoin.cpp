#include "run/destroycoin.h"

#include "platform/Engine.h"

namespace pillars {

void destroycoin::destroy() { engine().destroy(gameObject()); }

}  // namespace pillars
