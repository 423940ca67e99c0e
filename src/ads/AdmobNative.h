#pragma once

#include "engine/Component.h"

namespace pillars {

// Marks where a native ad would sit in a scene; it does nothing itself.
class AdmobNative : public ComponentBase<AdmobNative> {};

}  // namespace pillars
