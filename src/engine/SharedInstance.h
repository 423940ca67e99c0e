#pragma once

#include <typeinfo>

#include "engine/Component.h"
#include "engine/Engine.h"

namespace pillars {

// How long a shared instance adopted by SharedInstance::find stays shared:
// for the whole game, surviving scene loads, or for the loaded scene only.
enum class SharedScope { WholeGame, LoadedScene };

// The one instance of a class that the engine hands out. For objects that
// must exist once for the whole game: the first instance registers itself and
// survives scene loads; a later duplicate (from a scene loaded again) destroys
// its own object. Call claim from awake.
template <class T>
class SharedInstance {
public:
    static T* get(Engine& engine) { return static_cast<T*>(engine.sharedInstance(typeid(T))); }

    // The shared instance; when none is registered yet (asked before any
    // awoke), the first one found in the loaded scenes becomes it.
    static T* find(Engine& engine, SharedScope scope = SharedScope::WholeGame) {
        if (T* current = get(engine)) {
            return current;
        }
        T* found = engine.findFirst<T>();
        if (found != nullptr) {
            engine.setSharedInstance(typeid(T), found);
            if (scope == SharedScope::WholeGame) {
                engine.keepAcrossLoads(found->gameObject());
            }
        }
        return found;
    }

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
