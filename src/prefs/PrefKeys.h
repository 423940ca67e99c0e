#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "storage/PreferenceStore.h"

namespace pillars {

// A key's type travels with its name, so an integer key cannot be read as a
// text by mistake. An ad flag is a text key read as on/off; it can be used
// wherever a text key is expected, but not the other way round.
struct IntKey {
    std::string_view name;
};

struct TextKey {
    std::string_view name;
};

struct FlagKey {
    std::string_view name;
    constexpr operator TextKey() const { return TextKey{name}; }
};

// Every key the game keeps. The names are stored on players' devices, so
// they stay spelt as they have always been, odd spellings included.
namespace keys {

// Integers.
inline constexpr IntKey best{"best"};            // the only key tested for presence
inline constexpr IntKey cherry{"cherry"};        // bones held
inline constexpr IntKey sound{"sound"};          // 1 on, anything else off
inline constexpr IntKey Player{"Player"};        // chosen hero's index
inline constexpr IntKey First{"First"};          // 1 once the tutorial is done
inline constexpr IntKey firsttime{"firsttime"};  // 1 once the ad setup is seeded
inline constexpr IntKey Coins{"Coins"};
inline constexpr IntKey Diamond{"Diamond"};              // nothing in the game writes it
inline constexpr IntKey MY_REWARD_KEY{"MY_REWARD_KEY"};  // total of timed rewards claimed
inline constexpr IntKey Removeads{"Removeads"};          // non-zero: no ads; nothing in the game writes it
// The store's sticks: 1 once bought. The run draws the one in use (0: the
// plain stick), which is the one bought last.
inline constexpr IntKey Stick1{"Stick1"};
inline constexpr IntKey Stick2{"Stick2"};
inline constexpr IntKey Stick3{"Stick3"};
inline constexpr IntKey Stick4{"Stick4"};
inline constexpr IntKey Stick5{"Stick5"};
inline constexpr IntKey SelectedStick{"SelectedStick"};
// Analytics: the launches of the game so far, this one included.
inline constexpr IntKey SessionCount{"SessionCount"};

// Ad flags, one per screen.
inline constexpr FlagKey Admobbanner{"Admobbanner"};
inline constexpr FlagKey Store{"Store"};
inline constexpr FlagKey GameFail{"GameFail"};
inline constexpr FlagKey MainMenu{"MainMenu"};
inline constexpr FlagKey SettingPanel{"SettingPanel"};
inline constexpr FlagKey MapSelection{"MapSelection"};
inline constexpr FlagKey levelPanel{"levelPanel"};
inline constexpr FlagKey Loading{"Loading"};
inline constexpr FlagKey GameWin{"GameWin"};
inline constexpr FlagKey GamePause{"GamePause"};
inline constexpr FlagKey ExitPanel{"ExitPanel"};
inline constexpr FlagKey Native_Setting{"Native_Setting"};
inline constexpr FlagKey Native_MapPanel{"Native_MapPanel"};
inline constexpr FlagKey Native_Level{"Native_Level"};
inline constexpr FlagKey Native_loading{"Native_loading"};
inline constexpr FlagKey Native_Exit{"Native_Exit"};
inline constexpr FlagKey Native_MainPanel{"Native_MainPanel"};
inline constexpr FlagKey Native_splash{"Native_splash"};
inline constexpr FlagKey Native_Store{"Native_Store"};
inline constexpr FlagKey Native_GameWin{"Native_GameWin"};
inline constexpr FlagKey Native_Pause{"Native_Pause"};
inline constexpr FlagKey Native_GameFail{"Native_GameFail"};

// Ad identifiers.
inline constexpr TextKey APPID{"APPID"};                // the ad SDK's application id
inline constexpr TextKey Admobebanner{"Admobebanner"};  // banner unit id
inline constexpr TextKey Interstitial{"Interstitial"};  // interstitial unit id
inline constexpr TextKey orvo{"orvo"};                  // the video network's game id

// For each remote configuration origin, the whole seconds since 1970 (UTC)
// before which it is not asked again, as its server last asked with
// Retry-After: a JSON object, {"https://cdn.example.com": 1767225600}.
inline constexpr TextKey remoteConfigRetryAt{"remote-config.retry-at"};
// Analytics: the random id this installation drew at its first start.
inline constexpr TextKey InstallID{"InstallID"};

}  // namespace keys

inline constexpr std::array<IntKey, 17> integerKeys{
    keys::best,          keys::cherry,       keys::sound,   keys::Player,        keys::First,
    keys::firsttime,     keys::Coins,        keys::Diamond, keys::MY_REWARD_KEY, keys::Removeads,
    keys::Stick1,        keys::Stick2,       keys::Stick3,  keys::Stick4,        keys::Stick5,
    keys::SelectedStick, keys::SessionCount,
};

// The owned-stick key of each store stick, stick 1 first.
inline constexpr std::array<IntKey, 5> stickOwnedKeys{
    keys::Stick1, keys::Stick2, keys::Stick3, keys::Stick4, keys::Stick5,
};

inline constexpr std::array<FlagKey, 22> adFlagKeys{
    keys::Admobbanner,      keys::Store,           keys::GameFail,       keys::MainMenu,
    keys::SettingPanel,     keys::MapSelection,    keys::levelPanel,     keys::Loading,
    keys::GameWin,          keys::GamePause,       keys::ExitPanel,      keys::Native_Setting,
    keys::Native_MapPanel,  keys::Native_Level,    keys::Native_loading, keys::Native_Exit,
    keys::Native_MainPanel, keys::Native_splash,   keys::Native_Store,   keys::Native_GameWin,
    keys::Native_Pause,     keys::Native_GameFail,
};

inline constexpr std::array<TextKey, 4> adIdentifierKeys{
    keys::APPID,
    keys::Admobebanner,
    keys::Interstitial,
    keys::orvo,
};

inline constexpr std::array<TextKey, 1> analyticsTextKeys{keys::InstallID};

// The values the remote configuration refreshes at every start, each stored
// under the name of the remote parameter that feeds it.
inline constexpr std::array<TextKey, 7> remoteMirroredKeys{
    keys::Store,        keys::GameFail,     keys::Admobbanner, keys::APPID,
    keys::Admobebanner, keys::Interstitial, keys::orvo,
};

// The kind the game reads a key with, or nothing for a key the game does not
// know (other components may keep entries of their own).
std::optional<PreferenceKind> gameKindOf(std::string_view name);

}  // namespace pillars
