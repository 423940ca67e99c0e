#pragma once

#include <string>
#include <vector>

#include "core/Vec.h"
#include "engine/Engine.h"
#include "scenes/RunPanels.h"

namespace pillars {

class CamerMove;
class Gamemanager1;
class NEWSTICK;
class Prefs;
class SoundSource;
class TextLabel;
class offsetscript;

}  // namespace pillars

// The pieces of the world that the run scenes build alike: the pillars, the
// scenery, the camera, the bodies of the hero and the stick, the run manager
// and what it is told. Each maker creates its objects in one fixed order and
// no more, so that a scene calls them in the order its objects are made.
namespace pillars::kit {

// The camera shows 16 units of height on a 9:16 screen.
constexpr float kCameraHalfHeight = 8.0f;
// The height of the ground strip along the bottom of the world.
constexpr float kGroundStripHeight = 1.6f;

// The pillar template `width` wide, its top at `top` on the walking line,
// tagged "Pilar", its body the whole pillar below the top. Its children are
// the scene's to add; the centre mark comes last.
GameObject& pillarTemplate(Engine& e, float width, float top);
// The centre mark ("perfectpoint") on `pillar`, at its top.
void addPerfectMark(Engine& e, GameObject& pillar);
// A pillar from `tmpl` at `at`, `widthScale` times the template's width and
// the run's height; its centre mark keeps its own size, as for every pillar
// the run manager makes.
GameObject& placePillar(Engine& e, GameObject& tmpl, Vec3 at, float widthScale);

// The ground strip ("foreground") with its top at `stripY` plus the strip's
// height, tiled with `stripImage` and scrolled by the run, then the
// background behind the world, the first of `backgrounds` at the start.
// Returns the strip's scroll.
offsetscript& addScenery(Engine& e, float stripY, const char* stripImage,
                         const std::vector<std::string>& backgrounds);

// The camera ("Main Camera") at `at`.
GameObject& addMainCamera(Engine& e, Vec2 at);
// The camera's follow of the hero at `speed`, starting on `x`.
CamerMove& followHero(GameObject& camera, float x, float speed);

// The sound of a perfect landing, on an object the run manager switches.
SoundSource& addPerfectSound(Engine& e);

// The in-run score ("scoretext") and the first hint ("helptext") on `hud`.
TextLabel& addScoreText(Engine& e, GameObject& hud);
TextLabel& addHelpText(Engine& e, GameObject& hud);

// The run manager ("GameManager") and the marker of the pillar before the
// last ("previous1"), its child.
struct RunManager {
    Gamemanager1& manager;
    GameObject& chainMarker;
};
RunManager addRunManager(Engine& e);

// The hero's object ("Player") at `at`, in the look the player chose, with
// its body just above the walking line: upright, it meets a pillar only
// side-on.
GameObject& addHeroBody(Engine& e, Vec3 at, const Prefs& prefs);
// The stick's object ("stick") at `at`, ungrown and `thickness` wide in
// scale, in the look bought last: its sprite is `sprite` at scale 1, its
// pivot at its foot.
GameObject& addStickBody(Engine& e, Vec3 at, float thickness, Vec2 sprite, const Prefs& prefs);

// The pillars the run starts from.
struct StartPillars {
    GameObject& tmpl;
    GameObject& first;
    GameObject& next;
};

// Tells the run manager and the run screen panel the scene's pieces: `stick`
// is the one the manager resets and the panel stops at a pause, `cherry` the
// template of what the manager scatters on the pillars.
void wireRun(const RunManager& run, const StartPillars& pillars, GameObject& cherry, NEWSTICK& stick,
             CamerMove& follow, TextLabel& score, const RunScreenPanel& panels, SoundSource& perfectSound);

}  // namespace pillars::kit
