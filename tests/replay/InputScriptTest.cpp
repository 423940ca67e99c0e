#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Random.h"
#include "replay/InputScript.h"

namespace pillars {
namespace {

using A = ScriptAction;

ScriptEvent ev(double time, A action, std::optional<Vec2> at = std::nullopt, std::string name = {}) {
    ScriptEvent e;
    e.time = time;
    e.action = action;
    e.at = at;
    e.name = std::move(name);
    return e;
}

struct GoodCase {
    const char* text;
    std::vector<ScriptEvent> events;
};

TEST(InputScriptParse, ReadsEveryKindOfLine) {
    const std::vector<GoodCase> cases = {
        {"", {}},
        {"\n\n   \t\n# only a comment\n", {}},
        {"0.50 press\n1.25 release\n", {ev(0.5, A::Press), ev(1.25, A::Release)}},
        {"2 tap\n3 back\n3.5 back-down\n3.75 back-up\n",
         {ev(2, A::Tap), ev(3, A::Back), ev(3.5, A::BackDown), ev(3.75, A::BackUp)}},
        {"4.00 click pausebutton", {ev(4, A::Click, std::nullopt, "pausebutton")}},
        {"9 load play # after the run\n", {ev(9, A::Load, std::nullopt, "play")}},
        {"0 press 0 1\n0 release 1 0\n0 tap 0.25 0.75\n",
         {ev(0, A::Press, Vec2{0, 1}), ev(0, A::Release, Vec2{1, 0}), ev(0, A::Tap, Vec2{0.25f, 0.75f})}},
        // Blanks and tabs between words, Windows line ends, equal times.
        {"  1\t\tpress   \r\n1 release\r\n", {ev(1, A::Press), ev(1, A::Release)}},
        {"1e1 press\n.5e2 release\n", {ev(10, A::Press), ev(50, A::Release)}},
        {"2 press#comment\n", {ev(2, A::Press)}},
        // Keys and pad buttons, in any case, kept in their own spelling.
        {"0.5 key Return\n0.6 key-down shift\n0.7 key-up SHIFT\n",
         {ev(0.5, A::Key, std::nullopt, "Return"), ev(0.6, A::KeyDown, std::nullopt, "Shift"),
          ev(0.7, A::KeyUp, std::nullopt, "Shift")}},
        {"1 pad a\n1 pad-down DpUp\n2 pad-up dpup\n",
         {ev(1, A::Pad, std::nullopt, "a"), ev(1, A::PadDown, std::nullopt, "dpup"),
          ev(2, A::PadUp, std::nullopt, "dpup")}},
    };
    for (const GoodCase& c : cases) {
        EXPECT_EQ(parseInputScript(c.text), c.events) << c.text;
    }
}

// Bytes past ASCII are no control characters: a name may be in any language.
TEST(InputScriptParse, KeepsNamesOfAnyLetters) {
    std::vector<ScriptEvent> events = parseInputScript("\n# x\n1 click gr\xC3\xBC\xC3\x9F\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(events[0].line, 3u);
}

struct BadCase {
    std::string text;
    std::size_t line;
    const char* reasonPart;
};

TEST(InputScriptParse, RefusesBadLinesNamingTheLine) {
    const std::vector<BadCase> cases = {
        {"1 jump", 1, "unknown event \"jump\""},
        {"1 PRESS", 1, "unknown event"},
        {"# fine\n\npress 1", 3, "the time \"press\" is not a number"},
        {"1", 1, "an event must follow the time"},
        {"1#press", 1, "an event must follow the time"},
        {"-1 press", 1, "negative"},
        {"-0 press", 1, "negative"},
        {"+1 press", 1, "not a number"},
        {"nan press", 1, "not a finite number"},
        {"inf press", 1, "not a finite number"},
        {"1e999 press", 1, "out of range"},
        {"1.5s press", 1, "not a number"},
        {"0x10 press", 1, "not a number"},
        {"2 press\n1 release", 2, "before the one on line 1"},
        {"1 press 0.5", 1, "no coordinates or two"},
        {"1 press 0.5 0.5 0.5", 1, "no coordinates or two"},
        {"1 tap 1.01 0", 1, "X \"1.01\" is off the screen"},
        {"1 tap 0 -0.1", 1, "Y \"-0.1\" is negative"},
        {"1 release 0 nan", 1, "Y \"nan\" is not a finite number"},
        {"1 press x 0", 1, "X \"x\" is not a number"},
        {"1 back now", 1, "back takes nothing after it"},
        {"1 back-up 0.5 0.5", 1, "back-up takes nothing"},
        {"1 click", 1, "click needs a name"},
        {"1 click # pause", 1, "click needs a name"},
        {"1 click a b", 1, "click takes one name"},
        {"1 load", 1, "load needs a name"},
        {std::string("1 pre\0ss", 8), 1, "unknown event \"pre\\x00ss\""},
        // No object is named with control characters, and a name is shown
        // again on the terminal, so none gets through.
        {std::string("\n# x\n1 click a\0b\n", 17), 3, "click name \"a\\x00b\" holds a control character"},
        {"1 load play\x1b[2J", 1, "load name \"play\\x1b[2J\" holds a control character"},
        {"1 click pause\x7f", 1, "holds a control character"},
        {"1 click a\x01", 1, "holds a control character"},
        {"1 key", 1, "key needs a name"},
        {"1 key Return Tab", 1, "key takes one name"},
        {"0 tap\n1 key Enter", 2, "unknown key \"Enter\" (expected Return, Space"},
        {"1 key-down a", 1, "unknown key \"a\""},
        {"1 pad Return", 1, "unknown pad button \"Return\" (expected a, b"},
        {"1 pad-up", 1, "pad-up needs a name"},
        {"1 pad-down dpup 0.5 0.5", 1, "pad-down takes one name"},
        {"1 key Up\x1b", 1, "holds a control character"},
        // A very long word is shown cut short.
        {"1 " + std::string(4000, 'z'), 1, "zzz...\""},
        // Bounded, so that an endless file is a bad one.
        {"1 tap #" + std::string(kMaxScriptLineBytes, 'x'), 1, "the line is longer than 4096 bytes"},
        {"1 tap\n" + std::string(kMaxScriptLineBytes + 1, '\0'), 2, "the line is longer than 4096 bytes"},
    };
    for (const BadCase& c : cases) {
        try {
            parseInputScript(c.text);
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 60);
        } catch (const InputScriptError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text.substr(0, 60);
            EXPECT_NE(e.reason().find(c.reasonPart), std::string::npos) << e.reason();
            EXPECT_EQ(std::string(e.what()), "line " + std::to_string(c.line) + ": " + e.reason());
            EXPECT_LT(e.reason().size(), 200u);
        }
    }
}

// A script up to its bounds reads; one event or one byte of a line more
// is its own error, on the line that goes beyond.
TEST(InputScriptParse, HoldsUpToItsBoundsAndNoMore) {
    const std::string longest = "1 tap #" + std::string(kMaxScriptLineBytes - 7, 'x');
    ASSERT_EQ(longest.size(), kMaxScriptLineBytes);
    EXPECT_EQ(parseInputScript(longest + "\n" + longest + "\r\n").size(), 2u);

    std::string full;
    for (std::size_t i = 0; i < kMaxScriptEvents; ++i) {
        full += "0 tap\n";
    }
    EXPECT_EQ(parseInputScript(full).size(), kMaxScriptEvents);
    try {
        parseInputScript(full + "# a comment is no event\n\n1 back\n");
        ADD_FAILURE() << "accepted one event more than a script holds";
    } catch (const InputScriptError& e) {
        EXPECT_EQ(e.line(), kMaxScriptEvents + 3);
        EXPECT_NE(e.reason().find("at most 1000000 events"), std::string::npos) << e.reason();
    }
}

// Throws only its own error, whatever the bytes: lines put together from
// pieces of good and bad lines, and raw noise.
TEST(InputScriptParse, AnyBytesGiveEventsOrItsOwnError) {
    const std::vector<std::string> pieces = {"1",
                                             "0.5",
                                             " ",
                                             "\t",
                                             "\n",
                                             "\r",
                                             "#",
                                             "press",
                                             "tap",
                                             "-",
                                             "1e308",
                                             "nan",
                                             "click",
                                             "x",
                                             std::string(1, '\0'),
                                             "load",
                                             "back-up",
                                             "key",
                                             "pad-down",
                                             "Return",
                                             "dpup",
                                             "2e-400",
                                             "1.",
                                             "\xff",
                                             "0 1",
                                             "99999999999999999999999"};
    Random random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        int length = random.range(0, 24);
        for (int i = 0; i < length; ++i) {
            if (random.range(0, 5) == 0) {
                text += static_cast<char>(random.range(0, 256));
            } else {
                text += pieces[static_cast<std::size_t>(random.range(0, static_cast<int>(pieces.size())))];
            }
        }
        try {
            std::vector<ScriptEvent> events = parseInputScript(text);
            // What was read writes out and reads back the same.
            EXPECT_EQ(parseInputScript(formatInputScript(events)), events);
        } catch (const InputScriptError&) {
        }
    }
}

TEST(InputScriptFormat, WritesWhatReadsBackBitForBit) {
    const std::vector<ScriptEvent> events = {
        ev(0, A::Press),
        ev(0.016667, A::Tap, Vec2{std::nextafter(0.5f, 0.0f), 1.0f}),
        ev(1.0 / 3.0, A::Release, Vec2{0.1f, 0.35000002f}),
        ev(2, A::Back),
        ev(2, A::BackDown),
        ev(1e6, A::BackUp),
        ev(1e300, A::Click, std::nullopt, "ReviveWithBones"),
        ev(1e300, A::Load, std::nullopt, "play"),
        ev(1e300, A::Key, std::nullopt, "Tab"),
        ev(1e300, A::KeyDown, std::nullopt, "Escape"),
        ev(1e300, A::PadUp, std::nullopt, "start"),
    };
    std::string text = formatInputScript(events);
    EXPECT_EQ(parseInputScript(text), events) << text;
    EXPECT_NE(text.find("\n0.3333333333333333 release 0.1 0.35000002\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("e+"), std::string::npos);
    EXPECT_NE(text.find("\n1000000 back-up\n"), std::string::npos) << text;
}

TEST(InputScriptFormat, RefusesEventsNoScriptCanHold) {
    const std::vector<std::vector<ScriptEvent>> cases = {
        {ev(-1, A::Press)},
        {ev(NAN, A::Press)},
        {ev(INFINITY, A::Press)},
        {ev(2, A::Press), ev(1, A::Release)},
        {ev(1, A::Back, Vec2{0.5f, 0.5f})},
        {ev(1, A::Press, Vec2{1.5f, 0.5f})},
        {ev(1, A::Click, std::nullopt, "")},
        {ev(1, A::Click, std::nullopt, "two words")},
        {ev(1, A::Load, std::nullopt, "a#b")},
        {ev(1, A::Click, std::nullopt, std::string("a\0b", 3))},
        {ev(1, A::Load, std::nullopt, "play\x1b")},
        {ev(1, A::Press, std::nullopt, "stray")},
        {ev(1, A::Key, std::nullopt, "return")},
        {ev(1, A::KeyUp, std::nullopt, "Enter")},
        {ev(1, A::Pad, std::nullopt, "")},
        {ev(1, A::PadDown, std::nullopt, "Return")},
    };
    for (const auto& events : cases) {
        EXPECT_THROW(formatInputScript(events), std::invalid_argument) << events[0].time;
    }
}

TEST(InputScriptFrames, AnEventFallsInTheFirstFrameStartingAtOrAfterIt) {
    struct Case {
        double seconds;
        double dt;
        std::uint64_t frame;
    };
    const double sixtieth = static_cast<float>(1.0 / 60.0);
    const std::vector<Case> cases = {
        {0.0, sixtieth, 0},      {1e-7, sixtieth, 0},
        {0.001, sixtieth, 1},    {0.5, sixtieth, 30},
        {0.50, 0.5, 1},          {0.5000001, 0.5, 1},
        {0.500002, 0.5, 2},      {1.0, 1.0 / 3.0, 3},
        {60.0, sixtieth, 3600},  {1e300, sixtieth, kNeverFrame},
        {1.0, 0.0, kNeverFrame}, {NAN, sixtieth, kNeverFrame},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scriptFrameOf(c.seconds, c.dt), c.frame) << c.seconds << " / " << c.dt;
    }
}

// A recording writes each frame's start rounded to the microsecond; every
// such time must find its frame again, or a replay drifts.
TEST(InputScriptFrames, FrameStartsRoundedToMicrosecondsMapBack) {
    for (double dt : {static_cast<double>(static_cast<float>(1.0 / 60.0)), 1e-4, 0.1, 1.0 / 7.0, 1.0}) {
        for (std::uint64_t frame = 0; frame < 20000; ++frame) {
            double written = std::round(static_cast<double>(frame) * dt * 1e6) / 1e6;
            ASSERT_EQ(scriptFrameOf(written, dt), frame) << "dt " << dt;
        }
    }
}

}  // namespace
}  // namespace pillars
