#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pillars {

// Looks up an environment variable; empty optional when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Where the preference store lives when no --prefs is given:
// $PILLARS_PREFS if set, else $XDG_DATA_HOME/pillars/prefs.sqlite3, else
// ~/.local/share/pillars/prefs.sqlite3. Throws PreferenceStoreError when
// there is no home folder to fall back on.
std::filesystem::path defaultPreferencePath(const EnvironmentLookup& lookup);

// The same, from the process environment.
std::filesystem::path defaultPreferencePath();

}  // namespace pillars
