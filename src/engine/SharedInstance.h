#pragma once

#include <typeinfo>

#include "engine/Component.h"
#include "engine/Engine.h"

namespace pillars {

// The rule for objects that must exist once for the whole game: the first
// instance registers itself and survives scene loads; a later duplicate (from
// a scene loaded again) destroys its own object. Call claim from awake.
template <class T>
class SharedInstance {
public:
    static T* get(Engine& engine) { return static_cast<T*>(engine.sharedInstance(typeid(T))); }

    // True when `self` is (now) the shared instance.
    static bool claim(T& self) {
        Engine& engine = self.engine();
        T* current = get(engine);
        if (current != nullptr && current != &self) {
            engine.destroy(self.gameObject());
            return false;
        }
        engine.setSharedInstance(typeid(T), &self);
        engine.keepAcrossLoads(self.gameObject());
        return true;
    }
};

}  // namespace pillars
