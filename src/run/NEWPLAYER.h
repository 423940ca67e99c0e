#pragma once

#include <cstdint>
#include <string>

#include "core/Task.h"
#include "engine/Component.h"
#include "engine/ObjectRef.h"
#include "engine/Ref.h"
#include "engine/SoundSource.h"
#include "run/ShownNumber.h"

namespace pillars {

class Animator;
class Gamemanager1;
class NEWSTICK;
class TextLabel;
class offsetscript;

// The hero: walks to the target the stick gives it, flips on a tap while
// walking, picks up bones, scores on arrival, crashes into pillars, and
// carries the two ways to revive.
class NEWPLAYER : public ComponentBase<NEWPLAYER> {
public:
    // The hero of the loaded run, for the reward of a watched video.
    static Ref<NEWPLAYER> Instance;

    Ref<Gamemanager1> GM;
    float targetx = 0.0f;
    float movespeed = 10.0f;
    float fallingspeed = 15.0f;
    bool havetarget = false;
    bool onpilar = false;
    bool isfaling = false;
    Ref<offsetscript> ofsetscript;
    Ref<TextLabel> cherrytext;
    std::int32_t cherrycount = 0;
    Ref<Animator> anim;
    Ref<Animator> cameraani;
    Ref<NEWSTICK> stickrefrence;
    SoundClip reachedsound;
    SoundClip flipupsound;
    Ref<SoundSource> audio;
    Ref<TextLabel> Message;
    Ref<TextLabel> helptext;
    Ref<TextLabel> highestscore;
    ObjectRef playpanel;
    ObjectRef failpanel;
    ObjectRef RevivePanel;
    ObjectRef ReviveButton;
    bool canflip = false;

    void awake() override;
    void start() override;
    void update() override;
    void onCollisionEnter2D(const Collision2D& collision) override;
    void onTriggerEnter2D(Collider2D& other) override;
    void onTriggerExit2D(Collider2D& other) override;
    // A run left before its end (back to the menu, a restart, a quit) ends
    // here: its best is kept and its end reported, without the fail panel.
    void onDestroy() override;

    void failfunction();
    // The run has ended, whichever way: nothing ends it again or revives it.
    bool runEnded() const { return ended_; }
    void ReviveActivation();
    void Showmessage(const std::string& msg);
    void ReviveWithBones();
    void ReviveWithad();
    void AccessReward();
    void GiveRevive();

    Task resetstick(ObjectRef obj);
    Task DeactiveMessage();

private:
    void setReviveButtonInteractable(bool interactable);
    void offerRevive();
    void storeBones();
    bool pastStickEnd() const;
    Task armStickAfterTouch(ObjectRef obj);
    // What every end of a run does once, `left` or ended in play: the best
    // stored and the store on disk, the analytics event sent. Returns the
    // stored best.
    std::int32_t closeRun(bool left);

    // The run has ended: nothing may end it again or revive it.
    bool ended_ = false;
    // The hero has started playing a run (a hero switched off, as the
    // classic run's, never does, and has no run to end).
    bool playing_ = false;
    // A revive is on offer (scheduled or on screen) for the current fall.
    bool reviveOffered_ = false;
    ShownNumber shownBones_;
};

}  // namespace pillars
