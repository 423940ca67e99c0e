#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/Vec.h"
#include "engine/InputKeys.h"

namespace pillars {

// Keys and pad buttons share one set of bits in the input: keys from 0,
// pad buttons from 16.
namespace input_slots {
constexpr int of(Key key) { return static_cast<int>(key); }
constexpr int of(PadButton button) { return 16 + static_cast<int>(button); }
constexpr std::uint32_t bit(int slot) { return 1u << static_cast<unsigned>(slot); }
constexpr std::uint32_t kBackKeys =
    bit(of(Key::Escape)) | bit(of(Key::Backspace)) | bit(of(PadButton::B)) | bit(of(PadButton::Back));
constexpr std::uint32_t kConfirmKeys =
    bit(of(Key::Return)) | bit(of(Key::Space)) | bit(of(PadButton::A)) | bit(of(PadButton::Start));
constexpr std::uint32_t kDismissKeys = kBackKeys | kConfirmKeys;
}  // namespace input_slots

// What the player last pressed with: a pointer (finger or mouse), the
// keyboard or a game controller.
enum class InputDevice { Pointer, Keyboard, Pad };

enum class InputEvent { PrimaryDown, PrimaryUp, BackDown, BackUp, KeyDown, KeyUp, PadDown, PadUp };

// One event as it was pushed: where a touch happened, which key or pad
// button changed.
struct InputChange {
    InputEvent event = InputEvent::PrimaryDown;
    Vec2 position{0.5f, 0.5f};
    std::uint8_t code = 0;

    Key key() const { return static_cast<Key>(code); }
    PadButton pad() const { return static_cast<PadButton>(code); }
};

// The primary touch (first finger, first mouse button), the back key, and
// the keys and game controller buttons, as the game polls them. Backends
// queue events at any time; each frame takes at most one change of each
// input from the queue, so a press and release that arrive within one frame
// are seen over two frames and no tap is lost.
//
// Escape, Backspace and the pad's b and back buttons are the back key too.
// Return, Space and the pad's a and start buttons confirm: each, as it goes
// down, presses the focused control when there is one to press (the engine
// answers that, see setFocusQuery), and is the primary touch otherwise, up
// to its own release, so that a held key grows the stick like a held
// finger.
class Input {
public:
    // Touch events carry where they happened, in screen space: (0, 0) at the
    // bottom left, (1, 1) at the top right.
    void push(InputEvent event, Vec2 position = {0.5f, 0.5f}) { push(InputChange{event, position, 0}); }
    void pushKey(Key key, bool down) {
        push(InputChange{
            down ? InputEvent::KeyDown : InputEvent::KeyUp, {0.5f, 0.5f}, static_cast<std::uint8_t>(key)});
    }
    void pushPad(PadButton button, bool down) {
        push(InputChange{
            down ? InputEvent::PadDown : InputEvent::PadUp, {0.5f, 0.5f}, static_cast<std::uint8_t>(button)});
    }
    void push(const InputChange& change) {
        if (observer_) {
            observer_(change);
        }
        queue_.push_back(change);
    }

    // Sees every event as it is pushed, so that a session can be recorded
    // and replayed. One at a time; an empty function removes it.
    using Observer = std::function<void(const InputChange&)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    // Asked as a confirming key goes down: whether a control has the focus
    // and takes the press. Without one, every confirm is the touch.
    void setFocusQuery(std::function<bool()> query) { focusQuery_ = std::move(query); }

    // Called by the engine at the start of a frame.
    void beginFrame();

    // The touch as the game sees it: not one an interface element has claimed.
    bool primaryPressed() const { return primaryPressed_ && !blocked_ && !claimed_; }
    bool primaryHeld() const { return primaryHeld_ && !blocked_ && !claimed_; }
    bool primaryReleased() const { return primaryReleased_ && !blocked_ && !claimed_; }
    // A touch that went down on an interface element belongs to it from its
    // press to its release: the game sees neither, so a tap on a button never
    // also reaches the world under it. Called in the frame of the press; the
    // claim lapses in the frame after the release.
    void claimPrimary() { claimed_ = primaryPressed_; }
    bool primaryClaimed() const { return claimed_; }
    // The pointer (mouse or finger) as the interface sees it, claimed or not
    // (but not while blocked). A confirming key held as the touch is no
    // pointer: it presses no button under wherever the pointer last was.
    bool pointerPressed() const { return pointerPressed_ && !blocked_; }
    bool pointerReleased() const { return pointerReleased_ && !blocked_; }
    bool backHeld() const { return backHeld_ && !blocked_; }
    bool backPressed() const { return backPressed_ && !blocked_; }
    // While blocked (a full-screen ad covers the game) events are still
    // taken from the queue but the game sees no touch, no key and no back.
    void setBlocked(bool blocked) { blocked_ = blocked; }
    bool blocked() const { return blocked_; }
    // What really happened this frame, blocked or not: for whatever covers
    // the game (an ad's close button).
    bool rawPrimaryReleased() const { return primaryReleased_; }
    // A confirming or back key or pad button (Return, Space, Escape,
    // Backspace; a, b, start, back) went down, or came up, this frame,
    // blocked or not: an ad's close control, for the keyboard and the pad.
    bool rawDismissPressed() const { return (pressed_ & kDismissKeys) != 0; }
    bool rawDismissReleased() const { return (released_ & kDismissKeys) != 0; }
    // No key or pad button at all went down or came up this frame, blocked
    // or not: then there is no confirm either.
    bool rawKeysQuiet() const { return (pressed_ | released_) == 0; }
    // A key or pad button went down this frame (not while blocked): the
    // player is on the keyboard or the pad.
    bool anyKeyPressed() const { return pressed_ != 0 && !blocked_; }

    bool keyPressed(Key key) const { return has(pressed_, slot(key)); }
    bool keyHeld(Key key) const { return has(held_, slot(key)); }
    bool keyReleased(Key key) const { return has(released_, slot(key)); }
    bool padPressed(PadButton button) const { return has(pressed_, slot(button)); }
    bool padHeld(PadButton button) const { return has(held_, slot(button)); }
    bool padReleased(PadButton button) const { return has(released_, slot(button)); }
    // A confirming key went down on the focused control this frame; the
    // last one holding that press let go this frame.
    bool confirmPressed() const { return confirmPressed_ && !blocked_; }
    bool confirmReleased() const { return confirmReleased_ && !blocked_; }

    // What the last touch, key or pad button down came from (a pointer until
    // then). Kept across scenes, as the player's hands are.
    InputDevice lastDevice() const { return lastDevice_; }

    // Where the primary touch last went down or up.
    Vec2 primaryPosition() const { return primaryPosition_; }

    std::size_t queued() const { return queue_.size(); }
    void clear();

private:
    static constexpr int slot(Key key) { return input_slots::of(key); }
    static constexpr int slot(PadButton button) { return input_slots::of(button); }
    static constexpr std::uint32_t kDismissKeys = input_slots::kDismissKeys;
    bool has(std::uint32_t bits, int s) const { return !blocked_ && ((bits >> s) & 1u) != 0; }
    void keyChange(int s, bool down, bool& primaryChanged);
    void touchFromKeys(bool down, bool& primaryChanged);

    std::deque<InputChange> queue_;
    Observer observer_;
    std::function<bool()> focusQuery_;
    Vec2 primaryPosition_{0.5f, 0.5f};
    bool blocked_ = false;
    bool claimed_ = false;
    bool primaryHeld_ = false;
    bool primaryPressed_ = false;
    bool primaryReleased_ = false;
    bool pointerHeld_ = false;
    bool pointerPressed_ = false;
    bool pointerReleased_ = false;
    bool backEventHeld_ = false;
    bool backHeld_ = false;
    bool backPressed_ = false;
    std::uint32_t held_ = 0;
    std::uint32_t pressed_ = 0;
    std::uint32_t released_ = 0;
    // The confirming keys held as the touch, and those holding a press of
    // the focused control.
    std::uint32_t touching_ = 0;
    std::uint32_t pressing_ = 0;
    bool confirmPressed_ = false;
    bool confirmReleased_ = false;
    InputDevice lastDevice_ = InputDevice::Pointer;
};

// Where input comes from: window events, or a script in headless runs.
// The engine asks it once a frame, before the input is read.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual void poll(Input& input, std::uint64_t frame) = 0;
};

// Input from a list of events, each due at a frame number.
class ScriptedInput : public InputBackend {
public:
    struct Entry {
        std::uint64_t frame;
        InputEvent event;
        Vec2 position{0.5f, 0.5f};
    };
    explicit ScriptedInput(std::vector<Entry> entries);
    void poll(Input& input, std::uint64_t frame) override;
    bool finished() const { return next_ >= entries_.size(); }

private:
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

}  // namespace pillars
