#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "prefs/PrefKeys.h"

namespace pillars {

// What the game takes from the remote configuration for each of the seven ad
// values it mirrors into the store. The document comes from outside, so a
// value is only taken when it has the shape the game uses: a flag is any
// short printable text (on for "true" and "True" alone, so "FALSE", "0" or
// "off" switch an ad off as its operator means), an identifier a short run
// of the characters ad identifiers are made of. Anything else could blank
// the ads or carry control bytes to whoever reads the store or the log.
enum class RemoteValueKind { Flag, Identifier };

// The kind of a mirrored key ("Store", "GameFail", "Admobbanner" are flags;
// "APPID", "Admobebanner", "Interstitial", "orvo" identifiers).
RemoteValueKind remoteValueKind(TextKey key);

// At most this many characters in an identifier.
inline constexpr std::size_t kLongestRemoteIdentifier = 256;

// At most this many characters in a flag.
inline constexpr std::size_t kLongestRemoteFlag = 64;

// Flags: up to 64 printable ASCII characters (blanks among them). Identifiers:
// 1 to 256 letters, digits and ~ / . _ : -.
bool isAcceptedRemoteValue(TextKey key, std::string_view value);

// Text from outside cut to its first `shown` bytes for one log line,
// followed by how long the whole was. The log escapes whatever would steer
// a terminal, so nothing else is done to it here.
std::string shortenForLog(std::string_view text, std::size_t shown = 64);

// Logs a refused value, escaped, and that the stored one stays.
void logRefusedRemoteValue(TextKey key, std::string_view value);

}  // namespace pillars
