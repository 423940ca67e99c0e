#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace pillars {

enum class InputEvent { PrimaryDown, PrimaryUp, BackDown, BackUp };

// The primary touch (first finger, first mouse button) and the back key, as
// the game polls them. Backends queue events at any time; each frame takes
// at most one change of each input from the queue, so a press and release
// that arrive within one frame are seen over two frames and no tap is lost.
class Input {
public:
    void push(InputEvent event) { queue_.push_back(event); }

    // Called by the engine at the start of a frame.
    void beginFrame();

    bool primaryPressed() const { return primaryPressed_; }
    bool primaryHeld() const { return primaryHeld_; }
    bool primaryReleased() const { return primaryReleased_; }
    bool backHeld() const { return backHeld_; }
    bool backPressed() const { return backPressed_; }

    std::size_t queued() const { return queue_.size(); }
    void clear();

private:
    std::deque<InputEvent> queue_;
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
    };
    explicit ScriptedInput(std::vector<Entry> entries);
    void poll(Input& input, std::uint64_t frame) override;
    bool finished() const { return next_ >= entries_.size(); }

private:
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

}  // namespace pillars
