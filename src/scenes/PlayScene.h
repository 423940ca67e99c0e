#pragma once

#include <string>
#include <vector>

namespace pillars {

class Engine;
class GameObject;
class Gamemanager1;
class NEWPLAYER;
class NEWSTICK;
class SoundSource;
class playpanel;

// What makes one run differ from another: the runs on the mode buttons are
// the same scene with other values.
struct PlaySettings {
    // The run picks one of these at random.
    std::vector<std::string> backgrounds{"background-dusk", "background-night", "background-dawn"};
    float walkSpeed = 6.0f;    // the hero's, units a second
    float cameraSpeed = 8.0f;  // how fast the camera catches up
    // A pillar's width at the run manager's width factor 1 (it draws 0.5 to 2).
    float pillarWidth = 1.0f;
    // The second pillar, the first to reach.
    float nextPillarX = 3.5f;
    float nextPillarWidth = 1.0f;
};

// The parts of a run scene that a scene built on it changes.
struct RunScene {
    Gamemanager1& manager;
    NEWPLAYER& hero;
    NEWSTICK& stick;
    SoundSource& growSound;
    playpanel& screen;
    GameObject& canvas;
    GameObject& firstPillar;
    GameObject& pauseButton;
    GameObject& hint;
};

// The run: two pillars to start from, the hero in the look the player chose,
// the stick in the look bought last, the camera, the scenery and the in-run
// panels.
void buildPlayScene(Engine& engine);
RunScene buildRunScene(Engine& engine, const PlaySettings& settings);

}  // namespace pillars
