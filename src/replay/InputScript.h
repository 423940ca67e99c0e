#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Vec.h"

namespace pillars {

// An input script: what a headless session does and when, one event a line.
//
//   # comments run from '#' to the end of the line; blank lines are allowed
//   0.50 press              primary touch down (at the screen centre)
//   1.25 release 0.2 0.9    primary touch up at x = 0.2, y = 0.9
//   2.00 tap                down in that frame, up in the next
//   3.00 back               the back key, held for one frame
//   3.50 back-down          ... or held from here
//   3.75 back-up            ... to here
//   4.00 click pausebutton  a tap on the first active button of that object
//   9.00 load play          the scene is loaded at the start of the next frame
//   9.50 key Return         a key pressed in that frame, let go in the next
//   9.60 key-down Shift     ... or held from here
//   9.70 key-up Shift       ... to here
//   9.80 pad a              a game controller's button, pressed and let go
//   9.90 pad-down dpup      ... or held from here
//  10.00 pad-up dpup        ... to here
//
// Keys go by the window library's names (Return, Space, Escape, Backspace,
// Tab, Up, Down, Left, Right, and Shift for either shift key), pad buttons
// by the library's controller names (a, b, x, y, back, guide, start,
// leftstick, rightstick, leftshoulder, rightshoulder, dpup, dpdown, dpleft,
// dpright), in any case; they are written back as shown here.
//
// The time is in seconds of simulated time since the session began, and
// never goes down from one event to the next. Coordinates are in screen
// space, (0, 0) at the bottom left and (1, 1) at the top right. A name is one
// word without control characters. Words are separated by blanks or tabs; a
// line may end in "\r\n".
enum class ScriptAction {
    Press,
    Release,
    Tap,
    Back,
    BackDown,
    BackUp,
    Click,
    Load,
    Key,
    KeyDown,
    KeyUp,
    Pad,
    PadDown,
    PadUp,
};

struct ScriptEvent {
    double time = 0.0;
    ScriptAction action = ScriptAction::Press;
    // Where a press, release or tap happens; the screen centre when absent.
    std::optional<Vec2> at;
    // The button's object for a click, the scene for a load, the key or the
    // pad button (as the tables in engine/InputKeys spell them).
    std::string name;
    // Where the event was read from (from 1); 0 for one made in code.
    std::size_t line = 0;

    // The same event wherever it was read from.
    friend bool operator==(const ScriptEvent& a, const ScriptEvent& b) {
        return a.time == b.time && a.action == b.action && a.at == b.at && a.name == b.name;
    }
};

// The only exception parseInputScript throws for bad text.
class InputScriptError : public std::runtime_error {
public:
    InputScriptError(std::size_t line, std::string reason);

    std::size_t line() const { return line_; }
    // The problem without the line number.
    const std::string& reason() const { return reason_; }

private:
    std::size_t line_;
    std::string reason_;
};

// The bounds of a script, so that an endless or runaway file (/dev/zero, a
// pipe that never ends) is a bad file and not the end of the process: at
// most this many bytes in all, bytes in a line (its end not counted), and
// events.
inline constexpr std::size_t kMaxScriptBytes = 16u << 20;
inline constexpr std::size_t kMaxScriptLineBytes = 4096;
inline constexpr std::size_t kMaxScriptEvents = 1'000'000;

// Reads a whole script. Any bytes at all are either events or an
// InputScriptError naming the first bad line (one too long, or one past the
// last event a script may hold, among them).
std::vector<ScriptEvent> parseInputScript(std::string_view text);

// Writes events so that parseInputScript reads back the same values,
// times and coordinates included to the last bit. Throws
// std::invalid_argument for events no script can hold (a negative or
// non-finite time, times going down, coordinates off the screen or on an
// event that takes none, a name that is not one word).
std::string formatInputScript(std::span<const ScriptEvent> events);

// How far before a frame's start an event may be and still fall in that
// frame, so that a time written rounded to the microsecond finds its frame.
inline constexpr double kScriptTimeTolerance = 1e-6;

// The frame (from 0) an event at `seconds` happens in, when every frame is
// `dt` long: the first whose start, index × dt, is at or after it.
// kNeverFrame when that is too far off to count (or dt is not positive).
inline constexpr std::uint64_t kNeverFrame = UINT64_MAX;
std::uint64_t scriptFrameOf(double seconds, double dt);

std::string_view actionWord(ScriptAction action);

// Whether the action names a key, or a pad button.
bool isKeyAction(ScriptAction action);
bool isPadAction(ScriptAction action);

}  // namespace pillars
