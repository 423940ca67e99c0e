#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pillars {

// Looks up an environment variable; empty optional when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
std::optional<std::string> processEnvironment(std::string_view name);

// The user's home folder: $HOME when it is an absolute path, else the one the
// password database names; empty when there is none.
std::optional<std::filesystem::path> homeFolder(const EnvironmentLookup& lookup);

// The folders the game keeps its own files in, one rule for all of them:
// $XDG_DATA_HOME/pillars (or $XDG_STATE_HOME/pillars) when that variable is
// an absolute path, else HOME/.local/share/pillars (or .local/state), where
// HOME is $HOME when it is an absolute path, else the user's home folder in
// the password database. Empty when there is no home folder at all.
enum class GameFolder { Data, State };
std::optional<std::filesystem::path> gameFolder(GameFolder which, const EnvironmentLookup& lookup);

// Where the preference store lives when no --prefs is given:
// $PILLARS_PREFS if set, else gameFolder(Data)/prefs.sqlite3. Throws
// PreferenceStoreError when there is no home folder to fall back on.
std::filesystem::path defaultPreferencePath(const EnvironmentLookup& lookup);

// The same, from the process environment.
std::filesystem::path defaultPreferencePath();

// Makes `folder` and every missing folder above it readable by the user
// alone (0700): what the game keeps there is nobody else's business. Folders
// that are there already are left as they are.
std::error_code makePrivateFolders(const std::filesystem::path& folder);

}  // namespace pillars
