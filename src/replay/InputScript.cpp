#include "replay/InputScript.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/RealText.h"
#include "engine/InputKeys.h"

namespace pillars {
namespace {

struct ActionWord {
    std::string_view word;
    ScriptAction action;
};

constexpr std::array<ActionWord, 14> kActions{{
    {"press", ScriptAction::Press},
    {"release", ScriptAction::Release},
    {"tap", ScriptAction::Tap},
    {"back", ScriptAction::Back},
    {"back-down", ScriptAction::BackDown},
    {"back-up", ScriptAction::BackUp},
    {"click", ScriptAction::Click},
    {"load", ScriptAction::Load},
    {"key", ScriptAction::Key},
    {"key-down", ScriptAction::KeyDown},
    {"key-up", ScriptAction::KeyUp},
    {"pad", ScriptAction::Pad},
    {"pad-down", ScriptAction::PadDown},
    {"pad-up", ScriptAction::PadUp},
}};

bool takesPosition(ScriptAction a) {
    return a == ScriptAction::Press || a == ScriptAction::Release || a == ScriptAction::Tap;
}

bool takesName(ScriptAction a) {
    return a == ScriptAction::Click || a == ScriptAction::Load || isKeyAction(a) || isPadAction(a);
}

// The key's or pad button's own spelling, or nothing for a name that is
// neither.
std::optional<std::string_view> canonicalName(ScriptAction a, std::string_view name) {
    if (isKeyAction(a)) {
        if (std::optional<Key> key = keyFromName(name)) {
            return keyName(*key);
        }
    } else if (isPadAction(a)) {
        if (std::optional<PadButton> button = padButtonFromName(name)) {
            return padButtonName(*button);
        }
    }
    return std::nullopt;
}

// Newlines are absent because the text is already split at them. Counting '\r' as blank lets files
// with Windows line endings parse.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool isControl(char c) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters,
    // which would refuse names in UTF-8.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// A word from the file as it may be shown in a message: quoted, control
// bytes escaped, and cut short, since a line can be of any length.
std::string shown(std::string_view word) {
    // Counted in bytes of the word, before escaping: a control byte takes four characters in the
    // message, 0x1b becoming \x1b.
    constexpr std::size_t kLongest = 40;
    constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < word.size() && i < kLongest; ++i) {
        auto c = static_cast<unsigned char>(word[i]);
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    if (word.size() > kLongest) {
        out += "...";
    }
    out += '"';
    return out;
}

// The words are views into `line`, so they last only as long as the text behind it. A line of
// blanks gives an empty list.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// A non-negative finite number, the whole word. from_chars takes no sign
// and no blanks, but does take "inf" and "nan", hence the checks after it.
template <class T>
std::optional<T> parseNumber(std::string_view word, std::string& problem) {
    T value{};
    const char* end = word.data() + word.size();
    // Caught before parsing so that it gets a message of its own; "-0" is refused here as well.
    if (!word.empty() && word.front() == '-') {
        problem = "is negative";
        return std::nullopt;
    }
    auto [stop, ec] = readReal(word.data(), end, value);
    if (ec == std::errc::result_out_of_range) {
        problem = "is out of range";
        return std::nullopt;
    }
    // Text left over after the number, as in "1.5s", leaves `stop` short of `end`.
    if (ec != std::errc() || stop != end || word.empty()) {
        problem = "is not a number";
        return std::nullopt;
    }
    if (!std::isfinite(value)) {
        problem = "is not a finite number";
        return std::nullopt;
    }
    return value;
}

std::string expectedActions() {
    std::string out;
    for (std::size_t i = 0; i < kActions.size(); ++i) {
        out += i == 0 ? "" : (i + 1 == kActions.size() ? " or " : ", ");
        out += kActions[i].word;
    }
    return out;
}

ScriptEvent parseLine(const std::vector<std::string_view>& words, std::size_t lineNo) {
    auto fail = [lineNo](std::string reason) {
        return InputScriptError(lineNo, std::move(reason));
    };
    std::string problem;
    std::optional<double> time = parseNumber<double>(words[0], problem);
    if (!time) {
        throw fail("the time " + shown(words[0]) + " " + problem + " (expected seconds, e.g. 1.25)");
    }
    if (words.size() < 2) {
        throw fail("an event must follow the time (" + expectedActions() + ")");
    }
    ScriptEvent event;
    event.time = *time;
    event.line = lineNo;
    const ActionWord* found = nullptr;
    for (const ActionWord& a : kActions) {
        if (a.word == words[1]) {
            found = &a;
        }
    }
    if (found == nullptr) {
        throw fail("unknown event " + shown(words[1]) + " (expected " + expectedActions() + ")");
    }
    event.action = found->action;
    std::size_t extra = words.size() - 2;
    std::string verb(found->word);

    if (takesName(event.action)) {
        if (extra == 0) {
            throw fail(verb + " needs a name: " + verb + " NAME");
        }
        if (extra > 1) {
            throw fail(verb + " takes one name, not " + std::to_string(extra) + " words");
        }
        // No button or scene is named so, and the name is shown again in
        // messages on the terminal.
        if (std::any_of(words[2].begin(), words[2].end(), isControl)) {
            throw fail(verb + " name " + shown(words[2]) + " holds a control character");
        }
        event.name = std::string(words[2]);
        if (isKeyAction(event.action) || isPadAction(event.action)) {
            std::optional<std::string_view> known = canonicalName(event.action, words[2]);
            if (!known) {
                bool key = isKeyAction(event.action);
                throw fail("unknown " + std::string(key ? "key " : "pad button ") + shown(words[2]) +
                           " (expected " + (key ? keyNames() : padButtonNames()) + ")");
            }
            event.name = std::string(*known);
        }
        return event;
    }
    if (takesPosition(event.action)) {
        if (extra == 0) {
            return event;
        }
        if (extra != 2) {
            throw fail(verb + " takes no coordinates or two (X Y), not " + std::to_string(extra));
        }
        Vec2 at;
        for (int axis = 0; axis < 2; ++axis) {
            std::string_view word = words[2 + static_cast<std::size_t>(axis)];
            const char* axisName = axis == 0 ? "X" : "Y";
            std::optional<float> v = parseNumber<float>(word, problem);
            if (!v) {
                throw fail(std::string(axisName) + " " + shown(word) + " " + problem);
            }
            if (*v > 1.0f) {
                throw fail(std::string(axisName) + " " + shown(word) + " is off the screen (0 to 1)");
            }
            (axis == 0 ? at.x : at.y) = *v;
        }
        event.at = at;
        return event;
    }
    if (extra != 0) {
        throw fail(verb + " takes nothing after it, but " + shown(words[2]) + " follows");
    }
    return event;
}

// Whether a name would be read back as the same single word: a blank would split it, and a '#'
// would turn the rest of the line into a comment.
bool isWord(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        if (isBlank(c) || isControl(c) || c == '#') {
            return false;
        }
    }
    return true;
}

// The shortest text from_chars reads back as the same value, without an
// exponent so that it stays easy to read.
template <class T>
void appendNumber(std::string& out, T value) {
    // Fixed notation of the largest double is a little over 300 digits.
    std::array<char, 400> buffer{};
    auto [end, ec] = writeRealFixed(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc()) {
        throw std::invalid_argument("cannot write the number");
    }
    out.append(buffer.data(), end);
}

}  // namespace

// The message has the line number in front, while `reason_` keeps the bare text. The base class is
// built first, so `reason` is still whole when the message is put together.
InputScriptError::InputScriptError(std::size_t line, std::string reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + reason),
      line_(line),
      reason_(std::move(reason)) {}

bool isKeyAction(ScriptAction a) {
    return a == ScriptAction::Key || a == ScriptAction::KeyDown || a == ScriptAction::KeyUp;
}

bool isPadAction(ScriptAction a) {
    return a == ScriptAction::Pad || a == ScriptAction::PadDown || a == ScriptAction::PadUp;
}

std::string_view actionWord(ScriptAction action) {
    for (const ActionWord& a : kActions) {
        if (a.action == action) {
            return a.word;
        }
    }
    return "?";
}

std::vector<ScriptEvent> parseInputScript(std::string_view text) {
    std::vector<ScriptEvent> events;
    // Room for one event a line, within the bound, taken once: growing by
    // doubling would hold up to twice that for a long script.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    events.reserve(std::min(lines, kMaxScriptEvents));
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++lineNo;
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() > kMaxScriptLineBytes + (line.ends_with('\r') ? 1 : 0)) {
            throw InputScriptError(
                lineNo, "the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
        }
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        std::vector<std::string_view> words = splitWords(line);
        if (words.empty()) {
            continue;
        }
        ScriptEvent event = parseLine(words, lineNo);
        if (!events.empty() && event.time < events.back().time) {
            std::string before;
            appendNumber(before, events.back().time);
            throw InputScriptError(lineNo, "the time " + shown(words[0]) + " is before the one on line " +
                                               std::to_string(events.back().line) + " (" + before +
                                               "); times must not go down");
        }
        if (events.size() == kMaxScriptEvents) {
            throw InputScriptError(lineNo, "a script holds at most " + std::to_string(kMaxScriptEvents) +
                                               " events, and this is one more");
        }
        events.push_back(std::move(event));
    }
    events.shrink_to_fit();
    return events;
}

std::string formatInputScript(std::span<const ScriptEvent> events) {
    std::string out;
    double previous = 0.0;
    for (const ScriptEvent& e : events) {
        if (!std::isfinite(e.time) || e.time < 0.0 || e.time < previous) {
            throw std::invalid_argument("script times must be finite, not negative, and never go down");
        }
        previous = e.time;
        appendNumber(out, e.time);
        out += ' ';
        out += actionWord(e.action);
        if (e.at) {
            bool onScreen = e.at->x >= 0.0f && e.at->x <= 1.0f && e.at->y >= 0.0f && e.at->y <= 1.0f;
            if (!takesPosition(e.action) || !onScreen) {
                throw std::invalid_argument("only a press, release or tap has coordinates, from 0 to 1");
            }
            out += ' ';
            appendNumber(out, e.at->x);
            out += ' ';
            appendNumber(out, e.at->y);
        }
        if (takesName(e.action)) {
            if (!isWord(e.name)) {
                throw std::invalid_argument("a script name is one word: " + shown(e.name));
            }
            if ((isKeyAction(e.action) || isPadAction(e.action)) &&
                canonicalName(e.action, e.name) != e.name) {
                throw std::invalid_argument("no key or pad button is named " + shown(e.name));
            }
            out += ' ';
            out += e.name;
        } else if (!e.name.empty()) {
            throw std::invalid_argument("only a click, a load, a key or a pad button has a name");
        }
        out += '\n';
    }
    return out;
}

// The first frame whose start, frame * dt, is not before the time less the tolerance. With dt =
// 0.25, a time of 1.1 gives about 4.4, rounded up to frame 5, which starts at 1.25.
std::uint64_t scriptFrameOf(double seconds, double dt) {
    if (!(dt > 0.0) || std::isnan(seconds)) {
        return kNeverFrame;
    }
    // Without the tolerance, a time that rounding left a hair above a frame's start would slip to
    // the next frame.
    double target = seconds - kScriptTimeTolerance;
    if (target <= 0.0) {
        return 0;
    }
    double estimate = std::ceil(target / dt);
    // Past 2^52 frames, frame starts are no longer told apart in doubles;
    // no session runs that long.
    if (!(estimate < 4503599627370496.0)) {
        return kNeverFrame;
    }
    auto frame = static_cast<std::uint64_t>(estimate);
    // The quotient is rounded, so the estimate can be one off either way.
    while (frame > 0 && static_cast<double>(frame - 1) * dt >= target) {
        --frame;
    }
    while (static_cast<double>(frame) * dt < target) {
        ++frame;
    }
    return frame;
}

}  // namespace pillars
