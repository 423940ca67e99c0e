#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace pillars {

// What one turn of the window's loop did.
enum class FrameOutcome {
    Played,  // stepped the game and drew a picture
    Early,   // too soon after the last step: nothing to do yet
    Stop,    // the game is to end (closed, quit, a signal, or its frames played)
};

// A game in a window, as its loop sees it.
class WindowFrames {
public:
    virtual ~WindowFrames() = default;
    virtual FrameOutcome frame() = 0;
    // After the last turn: lets go of the game, saves, and gives the exit status.
    virtual int finish(std::ostream& err) = 0;
    // Saves the store now, when anything in it changed.
    virtual void saveNow() = 0;
    // The game steps (1/60 s each) played so far.
    virtual std::uint64_t frameCount() const = 0;
};

// What a session's start returns when it is ready for its first frame.
inline constexpr int kStarted = -1;

// Drives `frames` until it stops. On the desktop (app/WindowLoop.cpp) a
// plain loop that waits a moment after an early turn, returning the exit
// status. In the browser (app/web/WindowLoop.cpp) the page's animation frame
// calls it, and this returns at once: the page outlives main.
int runWindowLoop(std::unique_ptr<WindowFrames> frames, std::ostream& err);

}  // namespace pillars
