#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pillars {

// The keys the game answers, whatever keyboard they come from. The window
// maps its own key codes to these; scripts name them by the window
// library's key names ("Return", "Space", "Escape", "Up", "Tab"), with
// "Shift" for either shift key.
enum class Key : std::uint8_t { Return, Space, Escape, Backspace, Tab, Up, Down, Left, Right, Shift };
inline constexpr std::size_t kKeyCount = 10;

// A game controller's buttons, named as the window library names them
// ("a", "dpup", "start"). The left stick arrives as the d-pad's directions.
enum class PadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpUp,
    DpDown,
    DpLeft,
    DpRight,
};
inline constexpr std::size_t kPadButtonCount = 15;

std::string_view keyName(Key key);
// Names are matched without regard to case, as the window library does.
std::optional<Key> keyFromName(std::string_view name);
// Every name, for messages: "Return, Space, ... or Shift".
std::string keyNames();

std::string_view padButtonName(PadButton button);
std::optional<PadButton> padButtonFromName(std::string_view name);
std::string padButtonNames();

}  // namespace pillars
