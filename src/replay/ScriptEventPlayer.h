#pragma once

#include "replay/InputScript.h"

namespace pillars {

class Engine;

// Does what one line of an input script says, now: touches and the back key
// go into the engine's input queue, as do keys and pad buttons, a click taps
// the centre of the named button, a load asks for the scene. Returns false
// when a click finds no active button, or a key or pad button is of no name
// known (nothing is pushed then).
bool playScriptEvent(Engine& engine, const ScriptEvent& event);

}  // namespace pillars
