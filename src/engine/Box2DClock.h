#pragma once

namespace pillars {

// Box2D 2.4 times every step for its profile (`b2World::GetProfile`), with a
// dozen reads of the wall clock a step: on this game's frames, a fifth of a
// stepping frame. Nothing here reads that profile, so the program carries a
// stopped clock of its own in place of Box2D's timer (engine/Box2DClock.cpp):
// the shared library reaches its timer through its symbol table, where the
// program's own definitions come first, and its profile then reads zero.
//
// Does nothing when called. The physics calls it so that the linker, which
// takes from a static library only the files something refers to, keeps
// the stopped clock in every program that steps a world.
void linkStoppedBox2DClock();

}  // namespace pillars
