#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/Vec.h"

namespace pillars {

enum class InputEvent { PrimaryDown, PrimaryUp, BackDown, BackUp };

// The primary touch (first finger, first mouse button) and the back key, as
// the game polls them. Backends queue events at any time; each frame takes
// at most one change of each input from the queue, so a press and release
// that arrive within one frame are seen over two frames and no tap is lost.
class Input {
public:
    // Touch events carry where they happened, in screen space: (0, 0) at the
    // bottom left, (1, 1) at the top right.
    void push(InputEvent event, Vec2 position = {0.5f, 0.5f}) {
        if (observer_) {
            observer_(event, position);
        }
        queue_.push_back({event, position});
    }

    // Sees every event as it is pushed, so that a session can be recorded
    // and replayed. One at a time; an empty function removes it.
    using Observer = std::function<void(InputEvent, Vec2)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }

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
    // The touch as the interface sees it, claimed or not (but not while blocked).
    bool pointerPressed() const { return primaryPressed_ && !blocked_; }
    bool pointerReleased() const { return primaryReleased_ && !blocked_; }
    bool backHeld() const { return backHeld_ && !blocked_; }
    bool backPressed() const { return backPressed_ && !blocked_; }
    // While blocked (a full-screen ad covers the game) events are still
    // taken from the queue but the game sees no touch and no back key.
    void setBlocked(bool blocked) { blocked_ = blocked; }
    bool blocked() const { return blocked_; }
    // What really happened this frame, blocked or not: for whatever covers
    // the game (an ad's close button).
    bool rawPrimaryReleased() const { return primaryReleased_; }

    // Where the primary touch last went down or up.
    Vec2 primaryPosition() const { return primaryPosition_; }

    std::size_t queued() const { return queue_.size(); }
    void clear();

private:
    struct Queued {
        InputEvent event;
        Vec2 position;
    };
    std::deque<Queued> queue_;
    Observer observer_;
    Vec2 primaryPosition_{0.5f, 0.5f};
    bool blocked_ = false;
    bool claimed_ = false;
    bool primaryHeld_ = false;
    bool primaryPressed_ = false;
    bool primaryReleased_ = false;
    bool backHeld_ = false;
    bool backPressed_ = false;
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
